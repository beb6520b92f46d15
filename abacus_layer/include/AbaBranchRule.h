#ifndef ABA_BRANCH_RULE_H
#define ABA_BRANCH_RULE_H

class AbaVariable;

// One son of a branching: the variable (the framework's own copy, active at
// the father) is fixed to value, 0 or 1, in the son's whole subtree.
class AbaBranchRule {
public:
    AbaBranchRule(const AbaVariable* variable, double value) : variable_(variable), value_(value) {}

    const AbaVariable* variable() const { return variable_; }
    double value() const { return value_; }

private:
    const AbaVariable* variable_;
    double value_;
};

#endif

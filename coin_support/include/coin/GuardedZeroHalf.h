#ifndef COIN_GUARDED_ZERO_HALF_H
#define COIN_GUARDED_ZERO_HALF_H

#include <cstddef>

#include "CglZeroHalf.hpp"

class CbcModel;

// Cbc's zero-half cut generator, run only while the process can still map
// the memory its separator takes.  The separator (Cgl012Cut, C code)
// allocates with malloc: its copy of the rows when the generator is given a
// model, and at every call a list of 10 million cut pointers (80 MB, never
// checked: a failure is a write through a null pointer) and smaller arrays
// whose failure ends the process with exit(0) and no message.  Under a limit
// on the address space or the data segment, each of the two first weighs
// what it takes against what the limits leave, and when there is too little
// the generator separates no cuts (a model it could not copy, until it is
// given one it can): the solve goes on without them.  Without such a limit
// everything runs as CglZeroHalf's.
//
// Use it wherever a CglZeroHalf would be handed to Cbc; Cbc's standard
// driver makes its own, which ReplaceInDriver swaps for this one.
class GuardedZeroHalf : public CglZeroHalf {
public:
    void generateCuts(const OsiSolverInterface& si, OsiCuts& cs, const CglTreeInfo info = CglTreeInfo()) override;
    void refreshSolver(OsiSolverInterface* solver) override;
    CglCutGenerator* clone() const override;

    // What one separation over the solver's current solution may allocate
    // at its peak, with room to spare, in bytes.
    static std::size_t WorkSpace(const OsiSolverInterface& si);
    // What the separator's copy of the solver's rows takes, with room to
    // spare, in bytes.
    static std::size_t CopySpace(const OsiSolverInterface& si);
    // The bytes the process can still map under its address-space and data
    // limits; the largest size_t when neither is set.
    static std::size_t AddressSpaceLeft();

    // A callback for CbcMain1: just before branch and bound, every zero-half
    // generator the driver set up is switched off and a GuardedZeroHalf with
    // the same settings takes its place.  Returns 0 (go on).
    static int ReplaceInDriver(CbcModel* model, int whereFrom);

private:
    // The last model could not be copied: what the generator holds belongs
    // to an earlier one.
    bool stale_ = false;
};

#endif

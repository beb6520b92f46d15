#ifndef COIN_GUARDED_ZERO_HALF_H
#define COIN_GUARDED_ZERO_HALF_H

#include <cstddef>

#include "CglZeroHalf.hpp"

class CbcModel;

// Cbc's zero-half cut generator, run only while the process can still map
// the memory one separation takes.  The separator (Cgl012Cut, C code)
// allocates its work space with malloc at every call: a list of 10 million
// cut pointers (80 MB, never checked: a failure is a write through a null
// pointer) and smaller arrays whose failure ends the process with exit(0)
// and no message.  Under a limit on the address space or the data segment,
// each call first weighs that work space against what the limits leave, and
// when there is too little it separates no cuts: the solve goes on without
// them.  Without such a limit every call runs, as CglZeroHalf's.
//
// Use it wherever a CglZeroHalf would be handed to Cbc; Cbc's standard
// driver makes its own, which ReplaceInDriver swaps for this one.
class GuardedZeroHalf : public CglZeroHalf {
public:
    void generateCuts(const OsiSolverInterface& si, OsiCuts& cs, const CglTreeInfo info = CglTreeInfo()) override;
    CglCutGenerator* clone() const override;

    // What one separation over the solver's current solution may allocate
    // at its peak, with room to spare, in bytes.
    static std::size_t WorkSpace(const OsiSolverInterface& si);
    // The bytes the process can still map under its address-space and data
    // limits; the largest size_t when neither is set.
    static std::size_t AddressSpaceLeft();

    // A callback for CbcMain1: just before branch and bound, every zero-half
    // generator the driver set up is switched off and a GuardedZeroHalf with
    // the same settings takes its place.  Returns 0 (go on).
    static int ReplaceInDriver(CbcModel* model, int whereFrom);
};

#endif

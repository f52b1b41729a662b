#pragma once
// Floating-point faults of the model's arithmetic. The arithmetic runs with the
// hardware's quiet flags; the code clears them before a computation and calls
// ThrowOnFloatFault() where the result is stored, so that overflow, division by
// zero and invalid operations surface as FloatError while underflow and inexact
// results stay silent.

namespace formes {

void ClearFloatFaults();

// Throws FloatError naming the first raised fault among overflow, division by
// zero and invalid operation; does nothing when none is raised.
void ThrowOnFloatFault();

}  // namespace formes

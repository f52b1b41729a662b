#pragma once
// Floating-point faults of the model's arithmetic. The arithmetic runs with the
// hardware's quiet flags; the code clears them before a computation and tests them
// where the result is stored, so that overflow, division by zero and invalid
// operations surface as FloatError while underflow and inexact results stay silent.
//
// The tests are fast and ordered, for the model's loops. The compiler knows nothing
// of the flags: without a dependency it may compute a value after the flag test
// that is meant to follow it. Passing the value through an empty asm forces it to
// be complete at that point.

#include <cfenv>

namespace formes {

void ClearFloatFaults();

// Throws FloatError naming the first raised fault among overflow, division by
// zero and invalid operation; does nothing when none is raised.
void ThrowOnFloatFault();

template <typename T>
inline void Materialize(const T& value) {
    __asm__ __volatile__("" : : "m"(value) : "memory");
}

// Overflow, division by zero or invalid operation raised in the x87 or SSE unit.
// fetestexcept costs a call and a few dozen nanoseconds; the learning step tests
// after every weight it writes.
inline bool FloatFaultRaised() {
#if defined(__x86_64__)
    unsigned short x87Status = 0;
    unsigned int sseStatus = 0;
    __asm__ __volatile__("fnstsw %0" : "=m"(x87Status) : : "memory");
    __asm__ __volatile__("stmxcsr %0" : "=m"(sseStatus) : : "memory");
    return ((x87Status | sseStatus) & (FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID)) != 0;
#else
    return std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID) != 0;
#endif
}

// Whether a fault has been raised since the flags were last cleared, once `value`
// is computed.
template <typename T>
inline bool FloatFaultRaisedIn(const T& value) {
    Materialize(value);
    return FloatFaultRaised();
}

// Throws FloatError when a fault has been raised, once `value` is computed.
template <typename T>
inline void ThrowOnFloatFaultIn(const T& value) {
    if (FloatFaultRaisedIn(value)) ThrowOnFloatFault();
}

}  // namespace formes

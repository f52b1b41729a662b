#include "fp_status.h"

#include <cfenv>

#include "errors.h"

namespace formes {

void ClearFloatFaults() {
    // Only the three faults matter; clearing is slow, testing is not, and they are
    // almost never raised.
    if (FloatFaultRaised()) std::feclearexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
}

void ThrowOnFloatFault() {
    const int raised = std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
    if (raised & FE_OVERFLOW) throw FloatError("dépassement de capacité en virgule flottante");
    if (raised & FE_DIVBYZERO) throw FloatError("division par zéro en virgule flottante");
    if (raised & FE_INVALID) throw FloatError("opération en virgule flottante invalide");
}

}  // namespace formes

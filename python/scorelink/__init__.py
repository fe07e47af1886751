"""scorelink: psychometric test equating and linking.

The C++ library's analyses with keyword arguments, numpy results and the
library's own reports:

    import scorelink
    x = scorelink.UStats.read_frequencies("vetramathfreq.dat", scale=(0, 40))
    y = scorelink.UStats.read_frequencies("vetramathyfreq.dat", scale=(0, 40), id="Y")
    eq = scorelink.equate_rg(x, y, method="equipercentile")
    eq["equipercentile"]          # equated raw scores (numpy)
    print(eq.report())            # the library's report, byte for byte

Data: UStats and BStats (from_frequencies, from_scores, read_frequencies,
read_scores, read_fixed). Presmoothing: smooth_betabin, smooth_loglinear.
Equating: equate_rg, equate_sg, equate_cineg (kernel and continuized
log-linear equating with continuize=), equate_cb, postsmooth, irt_link,
irt_equate. Then scale_scores and bootstrap. Plots: scorelink.plot.

When the library refuses its input or cannot complete, the call raises
ScorelinkError with the library's message; arguments the package refuses
before calling the library raise ValueError or TypeError. The interpreter
never ends.
"""

from ._scorelink import ScorelinkError
from ._data import BStats, UStats, reliability_kr20, reliability_kr21
from ._smoothing import (BetaBinomialFit, BivariateLogLinearFit, LogLinearFit, smooth_betabin,
                         smooth_loglinear)
from ._equating import (Bootstrap, Equating, Postsmoothing, ScaleScores, bootstrap, equate_cb,
                        equate_cineg, equate_rg, equate_sg, postsmooth, scale_scores)
from ._irt import IrtEquating, IrtLinking, irt_equate, irt_link
from . import plot

__version__ = "0.1.0"

__all__ = [
    "ScorelinkError", "UStats", "BStats", "reliability_kr20", "reliability_kr21",
    "BetaBinomialFit", "LogLinearFit", "BivariateLogLinearFit", "smooth_betabin",
    "smooth_loglinear", "Equating", "Postsmoothing", "ScaleScores", "Bootstrap", "equate_rg",
    "equate_sg", "equate_cineg", "equate_cb", "postsmooth", "scale_scores", "bootstrap", "IrtLinking",
    "IrtEquating", "irt_link", "irt_equate", "plot",
]

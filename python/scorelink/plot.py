"""Plots of an equating review, as matplotlib Figures drawn by the Agg
canvas: nothing here opens a window or touches pyplot's state. Save a figure
with fig.savefig("name.png").

equating(result)          the equating functions against raw score, with the identity line
differences(result, se)   equated minus raw score, with +-2 standard-error bands
distributions(fits)       observed against smoothed distributions
tcc(irt_result)           the test characteristic curves of both forms
"""

import numpy as np
from matplotlib.backends.backend_agg import FigureCanvasAgg
from matplotlib.figure import Figure

from ._equating import Bootstrap, Equating
from ._irt import IrtEquating
from ._smoothing import BetaBinomialFit, BivariateLogLinearFit, LogLinearFit

__all__ = ["equating", "differences", "distributions", "tcc"]


def _figure(ncols=1, width=6.4, height=4.8, nrows=1):
    fig = Figure(figsize=(width * ncols, height * nrows), layout="constrained")
    FigureCanvasAgg(fig)
    axes = fig.subplots(nrows, ncols, squeeze=False).ravel()
    return fig, axes


def _legend(ax):
    """A legend inside the axes for a few entries, outside to the right for more."""
    n = len(ax.get_legend_handles_labels()[1])
    if n > 4:
        ax.legend(fontsize="small", loc="upper left", bbox_to_anchor=(1.02, 1.0), borderaxespad=0)
    else:
        ax.legend(fontsize="small")


def _selected(result, methods):
    if methods is None:
        return list(result.methods)
    chosen = [methods] if isinstance(methods, str) else list(methods)
    for m in chosen:
        if m not in result.methods:
            raise ValueError(f"{m!r} is not among the methods {result.methods}")
    return chosen


def _check_equating(result):
    if not isinstance(result, Equating):
        raise TypeError(f"expected the result of an equating, not {type(result).__name__}")


def equating(result, methods=None, *, title=None):
    """The equated raw scores of each method (or of the methods named)
    against the raw scores of X, with the identity line."""
    _check_equating(result)
    chosen = _selected(result, methods)
    fig, (ax,) = _figure(width=8.0 if len(chosen) > 3 else 6.4)
    x = result.scores
    ax.plot(x, x, color="0.6", linestyle=":", label="identity")
    for m in chosen:
        ax.plot(x, result[m], marker=".", markersize=3, label=m)
    ax.set_xlabel("Raw score of X")
    ax.set_ylabel("Equated raw score on Y")
    ax.set_title(title or "Equating functions")
    _legend(ax)
    ax.grid(alpha=0.3)
    return fig


def _se_rows(se, result, methods):
    """The standard errors of each method, from a Bootstrap, a dict or an
    array (one row per method of result, or one row for a single method)."""
    if se is None:
        return {}
    if isinstance(se, Bootstrap):
        if se.equating is not result:
            raise ValueError("se is the bootstrap of another equating")
        return {m: se[m] for m in methods}
    if isinstance(se, dict):
        rows = {m: np.asarray(v, dtype=float) for m, v in se.items() if m in methods}
    else:
        a = np.asarray(se, dtype=float)
        if a.ndim == 1:
            a = a[None, :]
        if a.shape[0] == len(result.methods):
            rows = {m: a[result.methods.index(m)] for m in methods}
        elif a.shape[0] == len(methods):
            rows = dict(zip(methods, a))
        else:
            raise ValueError(f"se must have one row per method, not shape {a.shape}")
    for m, v in rows.items():
        if v.shape != result.scores.shape:
            raise ValueError(f"the standard errors of {m!r} must have one value per score "
                             f"({len(result.scores)}), not shape {v.shape}")
    return rows


def differences(result, se=None, methods=None, *, title=None):
    """Equated minus raw score of each method against the raw scores of X,
    with bands of +-2 standard errors when se is given (a Bootstrap of
    result, a dict by method, or an array of rows)."""
    _check_equating(result)
    chosen = _selected(result, methods)
    rows = _se_rows(se, result, chosen)
    fig, (ax,) = _figure(width=8.0 if len(chosen) > 2 else 6.4)
    x = result.scores
    ax.axhline(0.0, color="0.6", linestyle=":", label="no difference")
    for m in chosen:
        d = result[m] - x
        (line,) = ax.plot(x, d, marker=".", markersize=3, label=m)
        if m in rows:
            color = line.get_color()
            band = 2.0 * rows[m]
            ax.fill_between(x, d - band, d + band, color=color, alpha=0.15, linewidth=0)
            ax.plot(x, d + band, color=color, linestyle="--", linewidth=0.8,
                    label=f"{m} \u00b1 2 SE")
            ax.plot(x, d - band, color=color, linestyle="--", linewidth=0.8, label="_nolegend_")
    ax.set_xlabel("Raw score of X")
    ax.set_ylabel("Equated minus raw score")
    ax.set_title(title or "Differences from the identity")
    _legend(ax)
    ax.grid(alpha=0.3)
    return fig


def _panel(ax, scores, observed, fitted, var, title):
    ax.plot(scores, observed, marker="o", markersize=3, linestyle="", label="observed")
    ax.plot(scores, fitted, label="smoothed")
    ax.set_xlabel(f"Score of {var}")
    ax.set_ylabel("Relative frequency")
    ax.set_title(title)
    ax.legend()
    ax.grid(alpha=0.3)


def _univariate_panel(ax, fit, name):
    data = fit.data
    _panel(ax, data.scores, data.rfd, fit.density, data.varid, name)


def _bivariate_panels(axes, fit, name):
    data = fit.data
    _panel(axes[0], fit.scores_x, data.rfd1, fit.density_x, data.varid1, f"{name}: {data.varid1}")
    _panel(axes[1], fit.scores_v, data.rfd2, fit.density_v, data.varid2, f"{name}: {data.varid2}")


def distributions(fits, names=None, *, title=None):
    """Observed relative frequencies against the smoothed distribution of
    each presmoothing fit (one fit or a list): one panel per univariate fit,
    two (both margins) per bivariate fit, two panels to a row."""
    fits = list(fits) if isinstance(fits, (list, tuple)) else [fits]
    if not fits:
        raise ValueError("no fit given")
    for f in fits:
        if not isinstance(f, (BetaBinomialFit, LogLinearFit, BivariateLogLinearFit)):
            raise TypeError(f"expected presmoothing fits, not {type(f).__name__}")
    names = list(names) if names is not None else [f.data.filename for f in fits]
    if len(names) != len(fits):
        raise ValueError("give one name per fit")
    panels = sum(2 if isinstance(f, BivariateLogLinearFit) else 1 for f in fits)
    ncols = 1 if panels == 1 else 2
    nrows = (panels + 1) // 2
    fig, axes = _figure(ncols, width=5.0, height=4.0, nrows=nrows)
    for ax in axes[panels:]:
        ax.set_visible(False)
    k = 0
    for f, name in zip(fits, names):
        if isinstance(f, BivariateLogLinearFit):
            _bivariate_panels(axes[k:k + 2], f, name)
            k += 2
        else:
            _univariate_panel(axes[k], f, name)
            k += 1
    if title:
        fig.suptitle(title)
    return fig


def tcc(result, theta=None, *, title=None):
    """The test characteristic curves (expected raw score against ability)
    of the new form X and the old form Y of an IRT equating."""
    if not isinstance(result, IrtEquating):
        raise TypeError(f"expected the result of irt_equate, not {type(result).__name__}")
    t = np.linspace(-4.0, 4.0, 161) if theta is None else np.asarray(theta, dtype=float)
    new, old = result.tcc(t)
    fig, (ax,) = _figure()
    ax.plot(t, new, label="new form X")
    ax.plot(t, old, label="old form Y")
    ax.set_xlabel("Ability (theta)")
    ax.set_ylabel("Expected raw score")
    ax.set_title(title or "Test characteristic curves")
    ax.legend()
    ax.grid(alpha=0.3)
    return fig

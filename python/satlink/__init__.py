"""satlink: the satellite radio link's two engines from Python.

satlink.satvis  element sets, sites, pass lists and tracks as NumPy arrays,
                the numbers of the satvis command line;
satlink.chansim the link simulator's runs and sweeps (with the engine's
                programming interface; see docs/python.md).

Failures that the command lines report with an exit status are raised with
that status and text: SatvisError, ConfigError, RunStop. Bad arguments raise
ValueError."""

from satlink._errors import ConfigError, RunStop, SatlinkError, SatvisError

__all__ = ["ConfigError", "RunStop", "SatlinkError", "SatvisError", "satvis", "chansim"]


def __getattr__(name):
    # The submodules are imported when first named, so that "import satlink"
    # needs neither NumPy nor the extension.
    if name in ("satvis", "chansim"):
        import importlib
        return importlib.import_module("satlink." + name)
    raise AttributeError("module 'satlink' has no attribute " + repr(name))

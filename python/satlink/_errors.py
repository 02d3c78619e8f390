"""The exceptions of satlink: failures that the command lines report with an
exit status, carried with that status and the same text."""


class SatlinkError(Exception):
    """A failure of one of the programs: status is the command line's exit
    status, message its text (without the program's name)."""

    def __init__(self, status, message):
        super().__init__(status, message)
        self.status = status
        self.message = message

    def __str__(self):
        return self.message


class SatvisError(SatlinkError):
    """What satvis reports with status 1 (the propagator fails inside the
    window, a window too far from an element set's epoch) or 2 (an element
    set file that cannot be read)."""


class ConfigError(SatlinkError):
    """A chansim configuration that does not read or check (status 1): file,
    line and record name where the fault is, reason the text."""

    def __init__(self, status, message, file=None, line=None, record=None, reason=None):
        super().__init__(status, message)
        self.file = file
        self.line = line
        self.record = record
        self.reason = reason


class RunStop(SatlinkError):
    """A chansim run stopped by the link (status 100 to 207): cause names the
    model and entry as the stop line does, block the block it occurred in."""

    def __init__(self, status, message, cause=None, block=None):
        super().__init__(status, message)
        self.cause = cause
        self.block = block

"""Degrees, minutes and seconds to decimal degrees, with dmsconv's digits.

Every value is the binary32 number the dmsconv dialogue computes for the
same text, bit for bit, and format() gives the digits its result line shows.

>>> import dmsconv
>>> dmsconv.degrees("45", "30", "30")
45.50834
>>> dmsconv.format(dmsconv.angle("215 32 53"))
'215.548'
>>> values, refusals = dmsconv.angles(numpy.array(["45 30 30", "12abc"]))

The conversions of an array run in the C library with the GIL released, so
threads convert arrays at once. `engine` is None (the hardware arithmetic
where this build has it, else the software one), "hardware" or "software":
both give the same bits.
"""

from typing import Any, List, NamedTuple, Optional, Tuple

import numpy as np

from . import _dmsconv

__all__ = ["Refused", "Angles", "entry", "degrees", "formula", "angle", "angle_pair", "format", "angles", "formats",
           "engines"]
__version__ = _dmsconv.version()


class Refused(ValueError):
    """A text or value the program refuses.

    `message` is the program's own ("Overflow", "Type mismatch", "Redo from
    start", ...), `status` the C library's code, `text` what was given.
    """

    def __init__(self, message: str, status: int, text: Any = None):
        super().__init__(message if text is None else f"{message}: {text!r}")
        self.message = message
        self.status = status
        self.text = text


class Angles(NamedTuple):
    """What angles() gives: the values (float32, NaN where there is none, a
    pandas Series for a Series) and the refusals, (position, message) in
    order, the position counted from 0 in the input's flat order."""

    values: Any
    refusals: List[Tuple[int, str]]


def _engine(engine: Optional[str]) -> str:
    return "default" if engine is None else engine


def _bytes(text: Any) -> bytes:
    if isinstance(text, bytes):
        return text
    if isinstance(text, str):
        return text.encode("utf-8", "surrogateescape")
    raise TypeError(f"a text is str or bytes, not {type(text).__name__}")


def _value(result: Tuple[int, float], text: Any) -> np.float32:
    status, value = result
    if status != _dmsconv.OK:
        raise Refused(_dmsconv.message(status), status, text)
    return np.float32(value)


def engines() -> List[str]:
    """The engines of this build: ["hardware", "software"] or ["software"]."""
    return [e for e in ("hardware", "software") if _dmsconv.engine_available(e)]


def entry(text, engine: Optional[str] = None) -> np.float32:
    """One entry as the dialogue reads a line typed at its prompt: "45",
    "-12.5", "1.5E3", "&H2D", "" (0). Raises Refused as the dialogue
    refuses the line."""
    return _value(_dmsconv.entry(_bytes(text), _engine(engine)), text)


def degrees(degrees, minutes="", seconds="", engine: Optional[str] = None) -> np.float32:
    """Three entries (texts, as typed at the dialogue's three prompts), then
    the dialogue's formula: the value the dialogue shows."""
    result = _dmsconv.degrees(_bytes(degrees), _bytes(minutes), _bytes(seconds), _engine(engine))
    return _value(result, (degrees, minutes, seconds))


def formula(degrees, minutes=0.0, seconds=0.0, engine: Optional[str] = None) -> np.float32:
    """The dialogue's formula over three numbers (each taken as float32):
    (minutes / 60 + degrees) + seconds / 3600 with 80-bit intermediates."""
    values = [float(np.float32(v)) for v in (degrees, minutes, seconds)]
    return _value(_dmsconv.formula(*values, _engine(engine)), (degrees, minutes, seconds))


def angle(text, engine: Optional[str] = None) -> np.float32:
    """One written angle as `dmsconv --batch` reads a line: "45 30 30",
    "40°26'46\"N", "33 52 04 S", "40d26m46s", ... (a text of two angles is
    refused: angle_pair() reads it)."""
    status, value = _dmsconv.angle(_bytes(text), _engine(engine))
    if status == _dmsconv.EMPTY:
        raise Refused(_dmsconv.message(status), status, text)
    return _value((status, value), text)


def angle_pair(text, engine: Optional[str] = None) -> Tuple[np.float32, ...]:
    """A text of one or two angles ("40°26'46\"N 79°58'56\"W") as --batch
    reads a line: their values in the text's order."""
    status, values = _dmsconv.angle_pair(_bytes(text), _engine(engine))
    if status != _dmsconv.OK:
        raise Refused(_dmsconv.message(status), status, text)
    return tuple(np.float32(v) for v in values)


def format(value, engine: Optional[str] = None) -> str:
    """The digits the dialogue's result line shows for the value (taken as
    float32), without the blank it keeps for a plus sign."""
    text = _dmsconv.format(float(np.float32(value)), _engine(engine))
    if text is None:
        raise Refused("the value has no digits", -1, value)
    return text


def _series_class():
    try:
        import pandas
    except ImportError:
        return None
    return pandas.Series


def angles(texts, engine: Optional[str] = None) -> Angles:
    """Angles over an array, each as angle() reads it, in the C library
    without a Python loop: a NumPy array of str, bytes or objects (any
    shape), a list, or a pandas Series (which gives a Series with the same
    index and name). Missing elements (None, NaN) and blank ones give NaN
    and no refusal."""
    series = _series_class()
    if series is not None and isinstance(texts, series):
        array = texts.to_numpy(dtype=object, na_value=None)
        values, refusals = _dmsconv.angles(np.ascontiguousarray(array), _engine(engine))
        return Angles(series(values, index=texts.index, name=texts.name, copy=False), refusals)
    array = np.asarray(texts)
    if array.dtype.kind not in "USO":
        raise TypeError(f"angles() takes texts, not an array of dtype {array.dtype}")
    if array.dtype.kind == "U" and array.dtype.byteorder == ">":
        array = array.astype(array.dtype.newbyteorder("="))
    values, refusals = _dmsconv.angles(np.ascontiguousarray(array), _engine(engine))
    return Angles(values, refusals)


def formats(values, engine: Optional[str] = None):
    """format() over an array (taken as float32), without a Python loop: a
    str array of the same shape, "" where a value is NaN; a pandas Series
    gives a Series with the same index and name. The cells of `dmsconv
    --batch`'s output for the angles() of the same texts."""
    series = _series_class()
    if series is not None and isinstance(values, series):
        texts = _dmsconv.formats(np.ascontiguousarray(values.to_numpy(dtype=np.float32)), _engine(engine))
        return series(texts, index=values.index, name=values.name, dtype=object)
    return _dmsconv.formats(np.ascontiguousarray(np.asarray(values, dtype=np.float32)), _engine(engine))

"""What the package's refusals show of the caller's text, and what a run records to be repeated."""
import os
from pathlib import Path

import numpy as np
import pytest

import quentra

# Text a terminal would act on (a title change, a bell), then a NUL and more.
HOSTILE = "\x1b]0;x\x07\x00tail"
HOSTILE_SHOWN = r'"\x1b]0;x\x07\x00tail"'


def refusal(call):
    with pytest.raises(ValueError) as refused:
        call()
    return str(refused.value)


def assert_safe(message):
    assert all(0x20 <= ord(c) < 0x7f for c in message), repr(message)


@pytest.mark.parametrize("call, shown", [
    (lambda t: t.run(1, clock=HOSTILE), "clock wants hh:mm:ss, not " + HOSTILE_SHOWN),
    (lambda t: t.run("-1" + HOSTILE), r'photons: the count must not be negative, not "-1\x1b]0;x\x07\x00tail"'),
    (lambda t: t.spectrum("\x9b2J"), r'read from "\xc2\x9b2J"'),
    (lambda t: t.quality(80, al="-1" + HOSTILE), r'al: the filtration must not be negative, not "-1\x1b]0;x\x07'),
    (lambda t: t.run(1, kv="0" + HOSTILE), r'read from "0\x1b]0;x\x07\x00tail"'),
    (lambda t: t.run(1, seed="\x1b[2J"), r'seed wants a whole number from 0 to 18446744073709551615, not "\x1b[2J"'),
    (lambda t: t.run(1, seed=1, threads="\x07"), r'threads wants a whole number from 1 to 1024, not "\x07"'),
    (lambda t: t.run(1, seed=1, first_photon=b"\x1b"), r"first_photon wants a whole number"),
    (lambda t: t.run(1, clock="\x1b" * 100), r'"\x1b\x1b'),
])
def test_refusals_quote_the_caller_s_text(tables, call, shown):
    message = refusal(lambda: call(tables))
    assert shown in message
    assert_safe(message)
    assert len(message) < 200


@pytest.mark.parametrize("call", [
    lambda t: t.run(1, kv=type("\x1b]0;x\x07", (), {})()),
    lambda t: t.run(1, clock=type("\x1b[2J", (), {})()),
])
def test_type_refusals_show_type_names_safely(tables, call):
    with pytest.raises(TypeError) as refused:
        call(tables)
    assert_safe(str(refused.value))


def test_the_package_quotes_as_the_core_does():
    assert quentra._core.quote_for_message(b"\x1b\x00" + b"x" * 40) == r'"\x1b\x00' + "x" * 30 + '..."'
    assert quentra._core.show_for_message(b"seed") == "seed"


@pytest.mark.parametrize("kwargs", [dict(), dict(kv=70, al=3)])
def test_a_run_with_a_clock_repeats_with_it(tables, kwargs):
    first = tables.run(300, clock="12:34:56", **kwargs)
    assert (first.clock, first.seed, first.generator) == ("12:34:56", None, "program")
    again = tables.run(300, clock=first.clock, **kwargs)
    assert again.counters == first.counters
    assert np.array_equal(again.histogram, first.histogram)
    assert again.energy_imparted_per_photon_keV == first.energy_imparted_per_photon_keV


def odd_folder(data, parent):
    """A copy of the data in a folder whose name is not UTF-8 (as os.listdir gives it)."""
    target = os.path.join(os.fsencode(parent), b"data\xe9")
    os.mkdir(target)
    for name in os.listdir(data):
        Path(os.fsdecode(target), name).write_bytes(Path(data, name).read_bytes())
    return target


class PathLike:
    def __init__(self, path):
        self.path = path

    def __fspath__(self):
        return self.path


@pytest.mark.parametrize("form", [
    lambda b: os.fsdecode(b),
    lambda b: b,
    lambda b: Path(os.fsdecode(b)),
    lambda b: PathLike(b),
    lambda b: PathLike(os.fsdecode(b)),
])
def test_a_data_folder_named_in_any_form(tables, tmp_path, form):
    folder = odd_folder(tables.data_dir, tmp_path)
    loaded = quentra.Tables(form(folder))
    assert os.fsencode(loaded.data_dir) == folder
    assert loaded.quality(80) == tables.quality(80)
    assert "data\\udce9" in repr(loaded) or "data\\xe9" in repr(loaded)


def test_a_missing_folder_with_an_odd_name_is_quoted(tmp_path):
    message = refusal(lambda: quentra.Tables(os.path.join(os.fsencode(tmp_path), b"no\xe9\x1b")))
    assert "cannot be opened" in message
    assert r"no\xe9\x1b" in message
    assert_safe(message)


def test_a_folder_name_with_a_nul_is_refused_not_cut_short(tables):
    with pytest.raises(quentra.InputError, match=r'data_dir holds a NUL byte: ".*\\x00junk"'):
        quentra.Tables(tables.data_dir + "\0junk")
    with pytest.raises(TypeError, match=r'data_dir wants a str, bytes or os.PathLike, not "\\x1b"'):
        quentra.Tables(type("\x1b", (), {})())


@pytest.mark.parametrize("kwargs, name", [
    (dict(kv="\udcff"), "kv"),
    (dict(inherent="1\ud800"), "inherent"),
    (dict(al="\udce9"), "al"),
    (dict(cu="\udcff"), "cu"),
    (dict(photons="1\udcff"), "photons"),
    (dict(clock="\udcff"), "clock"),
])
def test_text_that_is_not_text_names_the_keyword(tables, kwargs, name):
    kwargs = {"photons": 10, **kwargs}
    with pytest.raises(quentra.InputError) as refused:
        tables.run(**kwargs)
    message = str(refused.value)
    assert message.startswith(name + " ") and "not valid text" in message
    assert_safe(message)


@pytest.mark.parametrize("call, name", [
    (lambda t: t.quality(-10**400), "kv"),
    (lambda t: t.quality(10**400, al=10**400), "al"),
    (lambda t: t.quality(al="1e999"), "al"),
    (lambda t: t.spectrum(cu="1e999"), "cu"),
    (lambda t: t.spectrum("-1e999"), "kv"),
    (lambda t: t.run(1, inherent="-1e999"), "inherent"),
])
def test_numbers_too_large_are_named_and_never_shown_as_inf(tables, call, name):
    message = refusal(lambda: call(tables))
    assert message.startswith(name + ":")
    assert "inf" not in message.replace("infinite", "") and "nan" not in message
    assert "a number too large to use" in message or "must not be negative" in message
    assert "5 keV" in message or "negative" in message

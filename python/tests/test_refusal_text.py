"""What the package's refusals show of the caller's text, and what a run records to be repeated."""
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
    (lambda t: t.run(1, seed=1, first_stream=b"\x1b"), r"first_stream wants a whole number"),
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
def test_an_unseeded_run_records_its_clock_and_repeats_with_it(tables, kwargs):
    first = tables.run(300, **kwargs)
    assert len(first.clock) == 8 and first.clock[2] == first.clock[5] == ":"
    again = tables.run(300, clock=first.clock, **kwargs)
    assert again.clock == first.clock
    assert again.counters == first.counters
    assert np.array_equal(again.histogram, first.histogram)
    assert again.energy_imparted_per_photon_keV == first.energy_imparted_per_photon_keV


@pytest.mark.parametrize("kwargs, clock", [
    (dict(seed=4), "00:00:00"),
    (dict(seed=4, clock="12:34:56"), "12:34:56"),
    (dict(clock="01:02:03"), "01:02:03"),
    (dict(seed=4, threads=3), "00:00:00"),
])
def test_the_clock_used_is_recorded(tables, kwargs, clock):
    assert tables.run(50, **kwargs).clock == clock



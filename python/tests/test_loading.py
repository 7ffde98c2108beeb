"""A data folder is read once, without holding up other Python threads, and Ctrl+C while it is read says so."""
import os
import shutil
import signal
import subprocess
import threading
import time

import numpy as np
import pytest

import quentra

# How long the FIFO stays unfed: long enough to see other threads run, and
# to send Ctrl+C, while the load waits.
WAIT = 1.5


@pytest.fixture
def fifo_data(tables, data_copy):
    """The data copy with Copper.dat a FIFO; feed(after) writes the real file into it from another process."""
    copper = data_copy / "Copper.dat"
    content = data_copy / "copper-content"
    shutil.move(copper, content)
    os.mkfifo(copper)
    feeders = []

    def feed(after):
        feeders.append(subprocess.Popen(["sh", "-c", f'sleep {after}; cat "$1" > "$2"', "sh", content, copper]))

    yield data_copy, feed
    # A load given up on still waits in open(): a writer that comes and goes
    # lets it end.
    for p in feeders:
        p.kill()
        p.wait()
    try:
        os.close(os.open(copper, os.O_WRONLY | os.O_NONBLOCK))
    except OSError:
        pass


def test_other_threads_run_while_a_slow_file_is_read_and_then_it_loads(tables, fifo_data):
    folder, feed = fifo_data
    ticks = 0
    stop = threading.Event()

    def count():
        nonlocal ticks
        while not stop.wait(0.01):
            ticks += 1

    counter = threading.Thread(target=count)
    counter.start()
    feed(WAIT)
    try:
        started = time.monotonic()
        loaded = quentra.Tables(folder)
        waited = time.monotonic() - started
        seen = ticks
    finally:
        stop.set()
        counter.join()
    # Were the interpreter's lock held while open() waits for a writer, the
    # counter would not wake until the file came.
    assert waited >= WAIT / 2 and seen >= 20
    for a, b in zip(loaded.spectrum(80, cu=0.2), tables.spectrum(80, cu=0.2)):
        assert np.array_equal(a, b)


def test_ctrl_c_while_a_slow_file_is_read_raises_keyboard_interrupt(fifo_data):
    folder, feed = fifo_data
    # Ends a load that holds on too long, so that the test ends either way.
    feed(4 * WAIT)
    before = signal.signal(signal.SIGINT, signal.default_int_handler)
    # From another process: a timer thread of this one would need the
    # interpreter's lock.
    killer = subprocess.Popen(["sh", "-c", f"sleep {WAIT / 3}; kill -INT {os.getpid()}"])
    try:
        started = time.monotonic()
        with pytest.raises(KeyboardInterrupt):
            quentra.Tables(folder)
        assert time.monotonic() - started < 3 * WAIT
    finally:
        killer.wait()
        signal.signal(signal.SIGINT, before)


def test_the_folder_is_read_once(tables, data_copy):
    loaded = quentra.Tables(data_copy)
    expected = (tables.spectrum(70), tables.quality(70), tables.run(500, kv=70, seed=4))
    for name in ("ICRU.dat", "Tungsten.dat", "Aluminum.dat", "Copper.dat", "Air.dat"):
        (data_copy / name).write_text("broken\n")
    spectrum, quality, run = loaded.spectrum(70), loaded.quality(70), loaded.run(500, kv=70, seed=4)
    assert all(np.array_equal(a, b) for a, b in zip(spectrum, expected[0]))
    assert quality == expected[1]
    assert run.counters == expected[2].counters and np.array_equal(run.histogram, expected[2].histogram)

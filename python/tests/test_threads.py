"""Pages on many threads give what one thread gives; a shared Pipeline is safe."""

from concurrent.futures import ThreadPoolExecutor

import numpy as np

import quillet
from conftest import draw_form


def _summary(result):
    return (result.skew, result.horizontal.tobytes(), result.vertical.tobytes(), np.packbits(result.cleaned).tobytes())


def test_threads_give_the_same_results_as_one_thread():
    pages = [draw_form(seed=s) for s in range(8)]
    serial = [_summary(quillet.process(p)) for p in pages]

    def run(chunk):
        pipeline = quillet.Pipeline()  # one engine per thread
        return [_summary(pipeline.process(p)) for p in chunk]

    with ThreadPoolExecutor(4) as pool:
        chunks = list(pool.map(run, [pages[i::4] for i in range(4)]))
    threaded = [None] * len(pages)
    for i, chunk in enumerate(chunks):
        threaded[i::4] = chunk
    assert threaded == serial


def test_one_pipeline_shared_by_threads_takes_one_page_at_a_time():
    pages = [draw_form(seed=s) for s in range(6)]
    shared = quillet.Pipeline()
    serial = [_summary(shared.process(p)) for p in pages]
    with ThreadPoolExecutor(3) as pool:
        assert list(pool.map(lambda p: _summary(shared.process(p)), pages)) == serial


def test_processing_releases_the_gil():
    # With a switch interval of 10 s the interpreter does not take the GIL from a
    # thread by itself: the main thread wakes while the worker is still in its
    # call only if the call released the GIL.
    import sys
    import threading

    page, pipeline = draw_form(1400, 1800), quillet.Pipeline()
    entered, done = threading.Event(), threading.Event()

    def work():
        entered.set()
        pipeline.process(page)
        done.set()

    interval = sys.getswitchinterval()
    sys.setswitchinterval(10.0)
    try:
        worker = threading.Thread(target=work)
        worker.start()
        entered.wait()
        woke_during_the_call = not done.is_set()
        worker.join()
    finally:
        sys.setswitchinterval(interval)
    assert woke_during_the_call


def test_one_page_on_several_threads_gives_what_one_thread_gives():
    # Pages of several strips each way (the strips are 400 pixels), gray and colour.
    gray = draw_form(2000, 1700, seed=3)
    pages = [gray, np.stack([gray] * 3, axis=-1)]
    for preset in ("none", "ocr"):
        one = quillet.Pipeline(preset=preset)
        expected = [_summary(one.process(p, dpi=300)) for p in pages]
        for threads in (2, 4, 7):
            pipeline = quillet.Pipeline(preset=preset, threads=threads)
            assert pipeline.options["threads"] == threads
            assert [_summary(pipeline.process(p, dpi=300)) for p in pages] == expected


def test_threads_out_of_range_are_refused():
    import pytest

    for threads in (0, -1, 257):
        with pytest.raises(ValueError, match="threads"):
            quillet.Pipeline(threads=threads)
    assert quillet.Pipeline().options["threads"] == 1

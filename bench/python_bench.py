"""Speed of the Python module against the C++ pipeline, of threads and of a local Dask cluster.

    PYTHONPATH=build/release/python python3 bench/python_bench.py [call|threads|dask|all]

Pages: the A4 300 dpi 8-bit form drawn by the C++ fixtures (written by quillet-pyref).
Every figure is a same-run ratio of medians, so a loaded machine shifts both sides.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

import quillet

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "python", "tests"))
from conftest import load_page  # noqa: E402

PYREF = os.environ.get("QUILLET_PYREF") or os.path.join(os.path.dirname(quillet.__file__), "..", "quillet-pyref")


def a4_page(work):
    subprocess.run([PYREF, "bench", work, "1"], check=True, stdout=subprocess.DEVNULL)
    return load_page(os.path.join(work, "a4.page"))


def bench_call(work, calls=101):
    """Python Pipeline.process against PagePipeline::Run from C++, call for call in turn."""
    page = a4_page(work)
    pipeline = quillet.Pipeline()
    cpp_side = subprocess.Popen([PYREF, "bench", work, "0"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    cpp, py = [], []
    for i in range(calls + 1):
        cpp_side.stdin.write("run\n")
        cpp_side.stdin.flush()
        c = float(cpp_side.stdout.readline())
        t0 = time.perf_counter()
        pipeline.process(page)
        p = (time.perf_counter() - t0) * 1000.0
        if i:  # the first pair warms both engines
            cpp.append(c)
            py.append(p)
    cpp_side.stdin.close()
    cpp_side.wait()
    c, p = statistics.median(cpp), statistics.median(py)
    print(f"call: C++ {c:.1f} ms, Python {p:.1f} ms per A4 page (medians of {len(cpp)} alternating calls): "
          f"ratio {p / c:.3f}")


def bench_threads(work, pages=32, rounds=5):
    """pages/s of 4 threads (one Pipeline each) against 1 thread, same pages."""
    page = a4_page(work)

    def run(threads):
        def work(count):  # one thread, its own Pipeline
            pipeline = quillet.Pipeline()
            for _ in range(count):
                pipeline.process(page)

        t0, c0 = time.perf_counter(), time.process_time()
        with ThreadPoolExecutor(threads) as pool:
            list(pool.map(work, [pages // threads] * threads))
        wall = time.perf_counter() - t0
        busy.setdefault(threads, []).append((time.process_time() - c0) / wall)
        return pages / wall

    def run_cpp(threads):
        out = subprocess.run([PYREF, "threads", str(threads), str(pages // threads)], check=True,
                             capture_output=True, text=True)
        return float(out.stdout)

    one, four, busy, cpp_one, cpp_four = [], [], {}, [], []
    for _ in range(rounds):
        one.append(run(1))
        four.append(run(4))
        cpp_one.append(run_cpp(1))
        cpp_four.append(run_cpp(4))
    o, f = statistics.median(one), statistics.median(four)
    co, cf = statistics.median(cpp_one), statistics.median(cpp_four)
    # Cores busy = CPU time / wall time: near 4 means the threads never wait for
    # each other (nor for the GIL); less means the machine had no 4 cores free.
    print(f"threads: 1 thread {o:.2f} pages/s, 4 threads {f:.2f} pages/s: speed-up {f / o:.2f} "
          f"(cores busy: {statistics.median(busy[1]):.2f} and {statistics.median(busy[4]):.2f}); "
          f"the C++ pipeline on threads, same run: {co:.2f} and {cf:.2f} pages/s, speed-up {cf / co:.2f}")


def bench_dask(work, pages=200):
    """pages/s of map_files on a LocalCluster of 4 workers against 1 worker (PNG in, G4 TIFF out)."""
    from distributed import Client, LocalCluster

    page = a4_page(work)
    src = os.path.join(work, "pages")
    os.makedirs(src, exist_ok=True)
    for i in range(pages):
        quillet.write_pages(os.path.join(src, f"page-{i:03d}.png"), page)
    rates = {}
    for workers in (1, 4):
        with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=":0") as cluster, \
                Client(cluster) as client:
            client.run(lambda: __import__("quillet"))
            t0 = time.perf_counter()
            reports = quillet.cluster.map_files(client, src, os.path.join(work, f"out-{workers}"))
            rates[workers] = pages / (time.perf_counter() - t0)
            assert all(r["status"] == "ok" for r in reports), reports[:3]
        print(f"dask: {workers} worker(s) {rates[workers]:.2f} pages/s")
    same = all(open(os.path.join(work, "out-1", n), "rb").read() == open(os.path.join(work, "out-4", n), "rb").read()
               for n in os.listdir(os.path.join(work, "out-1")))
    print(f"dask: speed-up {rates[4] / rates[1]:.2f}, outputs equal: {same}")


if __name__ == "__main__":
    import quillet.cluster

    what = sys.argv[1] if len(sys.argv) > 1 else "all"
    with tempfile.TemporaryDirectory() as work:
        if what in ("call", "all"):
            bench_call(work)
        if what in ("threads", "all"):
            bench_threads(work)
        if what in ("dask", "all"):
            bench_dask(work)

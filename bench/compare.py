#!/usr/bin/env python3
"""Whole-process comparison of tabulatrix-cli with the usual converters.

Generates the inputs in a temporary folder (a random binary; an S2 image with
holes and a small S1 image, both written by srec_cat from random data; the S2
image's size again at 0x08000000 as S3 records and as Intel HEX), times
tabulatrix-cli and each competitor on the same jobs over several runs after a
warm-up, checks that every output carries the right bytes, and prints for each
job the median time, the speed-up over the fastest competitor, the ratio to the
`cat` floor (cat reading the input plus cat writing a file of the output's
size, each timed as a process of its own) and the peak memory. Timed runs
start each command as a process of its own, without a shell or GNU time around
it (a chain of tools takes the shell); the peak comes from the warm-up run under
GNU time. Exits non-zero when an output is wrong.

    python3 bench/compare.py               the full comparison (several minutes)
    python3 bench/compare.py --quick       small inputs, tabulatrix-cli output checks only
    python3 bench/compare.py --scaling     tabulatrix-cli time and memory at 1 MiB, 64 MiB and 1 GiB
    python3 bench/compare.py --compile-only  gcc on the C text of a 16 MiB image: xxd -i, Bin2c, -literal

It also reads a 16 MiB ELF file (one .text at 0x08000000, linked by the ARM
cross linker) against arm-none-eabi-objcopy, writes a 16 MiB image as UF2, and
reads a file with one byte at 0 and one at 0xFFFFFFFF (kept as its runs)
against one with bytes at 0 and 1.

Run it after a build (bash tools/quickstart.sh run builds one); --cli names
another tabulatrix-cli.
"""

import argparse
import array
import os
import random
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_CLI = os.path.join(HERE, "..", "build", "cli", "tabulatrix-cli")

# tool -> Debian package
TOOLS = {
    "gcc": "gcc",
    "srec_cat": "srecord",
    "xxd": "xxd",
    "objcopy": "binutils",
    "data2inc": "fp-utils",
    "bin2obj": "fp-utils",
    "/usr/bin/time": "time",
    "arm-none-eabi-objcopy": "binutils-arm-none-eabi",
    "arm-none-eabi-ld": "binutils-arm-none-eabi",
}


def ensure_tools(names):
    missing = sorted({TOOLS[n] for n in names if not shutil.which(n)})
    if not missing:
        return
    print("installing:", " ".join(missing), flush=True)
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(sudo + ["apt-get", "update", "-qq"], check=True, env=env)
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "--no-install-recommends"] + missing,
                   check=True, env=env, stdout=subprocess.DEVNULL)


# ---------------------------------------------------------------- inputs

def random_bytes(n, seed):
    return random.Random(seed).randbytes(n)


def make_srec(workdir, name, size, holes, address_length, seed, offset=0, intel=False):
    """Writes `size` random bytes less the holes as S-records (or Intel HEX)
    with srec_cat, the first at `offset`; returns (path, expected image with
    0xFF in the holes)."""
    data = bytearray(random_bytes(size, seed))
    raw = os.path.join(workdir, name + ".raw")
    with open(raw, "wb") as f:
        f.write(data)
    path = os.path.join(workdir, name + (".hex" if intel else ".mhx"))
    cmd = ["srec_cat", raw, "-binary"]
    if holes:
        cmd.append("-exclude")
        for start, end in holes:
            cmd += ["0x%X" % start, "0x%X" % end]
    if offset:
        cmd += ["-offset", "0x%X" % offset]
    cmd += ["-o", path] + (["-intel"] if intel else ["-motorola", "-address-length=%d" % address_length]) + ["-obs=32"]
    subprocess.run(cmd, check=True, stderr=subprocess.DEVNULL)
    for start, end in holes:
        data[start:end] = b"\xff" * (end - start)
    os.remove(raw)
    return path, bytes(data)


# ---------------------------------------------------------------- checks

def array_bytes(text, pascal):
    """The bytes an array declaration carries, whichever tool wrote it."""
    if pascal:
        start = text.index(b"(", text.lower().index(b"of byte")) + 1
        end = text.rindex(b")")
        body = text[start:end].replace(b"$", b"")
    else:
        start = text.index(b"{") + 1
        end = text.rindex(b"}")
        body = text[start:end].replace(b"0x", b"").replace(b"0X", b"")
    return bytes.fromhex(body.translate(None, b" ,\r\n\t").decode("ascii"))


def exact_array(data, pascal, spaces=10, per_line=16, name="My_Array"):
    """The exact text tabulatrix writes, for the small inputs."""
    indent = " " * spaces
    table = ["$%02X" % b if pascal else "0x%02X" % b for b in range(256)]
    lines = [indent + (f"{name} : Array[1..{len(data)}] of byte =" if pascal
                       else f"const unsigned char {name}[{len(data)}] =")]
    lines.append(indent + ("(" if pascal else "{"))
    for i in range(0, len(data), per_line):
        chunk = data[i:i + per_line]
        line = indent + ", ".join(map(table.__getitem__, chunk))
        if len(chunk) == per_line and i + per_line < len(data):
            line += ","
        lines.append(line)
    lines.append(indent + (");" if pascal else "};"))
    return ("\r\n".join(lines) + "\r\n\r\n").encode("ascii")


def literal_bytes(text):
    """The bytes of a -literal array: its octal escapes, in order."""
    body = text[text.index(b"] =") + 3:]
    body = body[:body.index(b";")]
    return bytes(int(m, 8) for m in re.findall(rb"\\([0-7]{3})", body))


def literal_check(out, expected):
    def check():
        with open(out, "rb") as f:
            return literal_bytes(f.read()) == expected
    return check


# ---------------------------------------------------------------- compiling

def asm_check(out, expected):
    """The assembler text's .ascii pieces carry the bytes."""
    def check():
        with open(out, "rb") as f:
            text = f.read()
        pieces = re.findall(rb'\.ascii "((?:\\[0-7]{3})*)"', text)
        data = bytes(int(p[i + 1:i + 4], 8) for p in pieces for i in range(0, len(p), 4))
        return data == expected
    return check


def object_check(out, expected):
    """The object form's ELF64 file: the array's bytes where its layout puts
    them, after the 64-byte header (tests/obj_targets.sh reads them by the
    symbol and links them)."""
    def check():
        with open(out, "rb") as f:
            data = f.read()
        return data[:4] == b"\x7fELF" and data[64:64 + len(expected)] == expected
    return check


def padded_words(data, size=4):
    """The bytes as -word: reads them: the last word filled with 0xFF."""
    return data + b"\xff" * (-len(data) % size)


def word_hex_check(out, expected, pattern, little=False, after=b""):
    """The words' hex digits, in order, are the image's bytes (big-endian
    words), or each word's bytes reversed (little-endian); only the text
    after `after` holds words."""
    def check():
        with open(out, "rb") as f:
            text = f.read()
        digits = b"".join(re.findall(pattern, text[text.find(after) + len(after):] if after else text))
        got = bytes.fromhex(digits.decode())
        if little:
            words = array.array("I", got)
            words.byteswap()
            got = words.tobytes()
        return got == padded_words(expected)
    return check


def compile_rows(cli, workdir, size):
    """The user's compile of one image of `size` random bytes: gcc -c -O2 on
    the C text in three forms (xxd -i's, Bin2c's default, -literal), gcc -c
    on the -asm:elf64 text, and clang the same. Returns [(compiler, form,
    Run)]."""
    data = random_bytes(size, 5)
    path = os.path.join(workdir, "compile.bin")
    with open(path, "wb") as f:
        f.write(data)
    forms = [
        ("xxd -i", f"xxd -i {q(path)} > src.c", "src.c", "-O2 "),
        ("Bin2c default", f"{q(cli)} -file:{q(path)} -out:src.c -overwrite -bin2c", "src.c", "-O2 "),
        ("Bin2c -literal", f"{q(cli)} -file:{q(path)} -out:src.c -overwrite -bin2c -literal", "src.c", "-O2 "),
        ("Bin2c -asm:elf64", f"{q(cli)} -file:{q(path)} -out:src.s -overwrite -bin2c -asm:elf64 -values:1024",
         "src.s", ""),
    ]
    rows = []
    with open(os.path.join(workdir, "use.c"), "w") as f:
        f.write("extern const unsigned char Tab[];\nint main(void) { return Tab[0]; }\n")
    subprocess.run("gcc -c -O2 use.c -o use.o", shell=True, check=True, cwd=workdir)
    link = "gcc use.o src.o -o prog"
    for compiler in ("gcc", "clang"):
        for name, make, source, opt in forms:
            subprocess.run(make, shell=True, check=True, cwd=workdir, stdout=subprocess.DEVNULL)
            run = run_once(f"{compiler} -c {opt}{source} -o src.o", [os.path.join(workdir, "src.o")], workdir)
            print(f"  {compiler}: compiled {name}: {run.seconds:.2f} s", flush=True)
            rows.append((compiler, name, run))
            if compiler == "gcc" and name == "xxd -i":
                # The user's whole build step: the compile and the link of a
                # small program against it.
                subprocess.run(f"sed -i 's/unsigned char [a-z_0-9]*\\[/unsigned char Tab[/' src.c", shell=True,
                               check=True, cwd=workdir)
                run_once(f"gcc -c -O2 src.c -o src.o", [os.path.join(workdir, "src.o")], workdir)
                linked = run_once(link, [os.path.join(workdir, "prog")], workdir)
                rows.append(("gcc", "xxd -i + link", Run(run.seconds + linked.seconds, max(run.peak_kib, linked.peak_kib))))
    # The object form: no compile; the program's run and the same link.
    made = run_once(f"{q(cli)} -file:{q(path)} -out:src.o -overwrite -bin2c -array:Tab -obj:elf64-x86-64",
                    [os.path.join(workdir, "src.o")], workdir)
    linked = run_once(link, [os.path.join(workdir, "prog")], workdir)
    print(f"  the object form: made {made.seconds:.3f} s, linked {linked.seconds:.3f} s", flush=True)
    rows.append(("none", "Bin2c -obj + link", Run(made.seconds + linked.seconds, max(made.peak_kib, linked.peak_kib))))
    # Its two parts: what the program costs, and the link, the same for
    # every form (GNU ld's build ID, a hash of the whole program, is most of it).
    rows.append(("none", "Bin2c -obj alone", made))
    rows.append(("gcc", "the link alone", linked))
    os.remove(path)
    return rows


def report_compile(rows, size):
    print()
    print(f"compiling the text of a {size >> 20} MiB image (C with -O2, the assembler text as it is), one run each")
    print(f"{'compiler':<9} {'form':<20} {'seconds':>9} {'peak MiB':>9}")
    for compiler, name, run in rows:
        print(f"{compiler:<9} {name:<20} {run.seconds:9.2f} {run.peak_kib / 1024:9.1f}")
    targets = []
    build = {name: run for c, name, run in rows if name.endswith("+ link") or name.endswith("alone")}
    xxd_build, obj_build = build["xxd -i + link"], build["Bin2c -obj + link"]
    faster = xxd_build.seconds / obj_build.seconds
    memory = obj_build.peak_kib / xxd_build.peak_kib
    targets += [(f"the object form's build step (run + link) is {faster:.0f}x faster than xxd -i's compile + link "
                 f"with gcc -O2 (>= 500x)", faster >= 500),
                (f"the object form's build step takes 1/{1 / memory:.0f} of its peak memory (<= 1/50)",
                 memory <= 1 / 50)]
    alone = build["Bin2c -obj alone"]
    print(f"the object form alone takes 1/{xxd_build.seconds / alone.seconds:.0f} of xxd -i's build step; "
          f"the link of the program alone {build['the link alone'].seconds:.2f} s")
    for compiler in ("gcc", "clang"):
        mine = {name: run for c, name, run in rows if c == compiler}
        xxd, literal, asm = mine["xxd -i"], mine["Bin2c -literal"], mine["Bin2c -asm:elf64"]
        if compiler == "gcc":
            faster = xxd.seconds / literal.seconds
            memory = literal.peak_kib / xxd.peak_kib
            targets += [(f"gcc: -literal compiles {faster:.1f}x faster than xxd -i's text (>= 10x)", faster >= 10),
                        (f"gcc: -literal takes {memory:.2f} of its peak memory (<= 0.25)", memory <= 0.25)]
        faster = xxd.seconds / asm.seconds
        memory = asm.peak_kib / xxd.peak_kib
        targets += [(f"{compiler}: -asm:elf64 assembles {faster:.0f}x faster than xxd -i's text compiles (>= 50x)",
                     faster >= 50),
                    (f"{compiler}: -asm:elf64 takes 1/{1 / memory:.0f} of its peak memory (<= 1/50)",
                     memory <= 1 / 50)]
    for text, met in targets:
        print(("met     " if met else "MISSED  ") + text)
    return all(met for _, met in targets)


# ---------------------------------------------------------------- running

class Run:
    def __init__(self, seconds, peak_kib):
        self.seconds = seconds
        self.peak_kib = peak_kib


def run_once(command, out, workdir):
    """Runs a shell command under GNU time; returns Run."""
    for path in out:
        if os.path.exists(path):
            os.remove(path)
    stats = os.path.join(workdir, "time.txt")
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", stats, "sh", "-c", command],
                          cwd=workdir, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if proc.returncode != 0:
        raise RuntimeError("failed (%d): %s\n%s" % (proc.returncode, command, proc.stderr.decode(errors="replace")))
    with open(stats) as f:
        peak = int(f.read().split()[-1])
    return Run(seconds, peak)


def direct(command):
    """A command without a shell: its words and the file its standard
    output goes to (None: nowhere); None for one that needs the shell."""
    if any(c in command for c in "&|;<($`") or "2>" in command:
        return None
    words = shlex.split(command)
    out = None
    for i, w in enumerate(words):
        if w == ">" and i + 1 < len(words):
            out, words = words[i + 1], words[:i] + words[i + 2:]
            break
        if w.startswith(">"):
            out, words = w[1:], words[:i] + words[i + 1:]
            break
    return words, out


def run_timed(command, out, workdir, peak_kib):
    """Times a command as a process of its own, without the shell and GNU
    time that run_once puts around it (each costs a process start, which
    would count twice in the two-process floor); the peak is the one given,
    from run_once."""
    for path in out:
        if os.path.exists(path):
            os.remove(path)
    plan = direct(command)
    if plan is None:
        start = time.perf_counter()
        proc = subprocess.run(["sh", "-c", command], cwd=workdir, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        seconds = time.perf_counter() - start
    else:
        words, to = plan
        sink = open(os.path.join(workdir, to), "wb") if to else subprocess.DEVNULL
        try:
            start = time.perf_counter()
            proc = subprocess.run(words, cwd=workdir, stdout=sink, stderr=subprocess.PIPE)
            seconds = time.perf_counter() - start
        finally:
            if to:
                sink.close()
    if proc.returncode != 0:
        raise RuntimeError("failed (%d): %s\n%s" % (proc.returncode, command, proc.stderr.decode(errors="replace")))
    return Run(seconds, peak_kib)


class Tool:
    def __init__(self, name, command, check):
        self.name = name
        self.command = command
        self.check = check
        self.runs = []


def q(path):
    return "'" + path.replace("'", "'\\''") + "'"


def jobs_for(cli, workdir, inputs, quick):
    """[(job name, input path, output path, [Tool])]; the first tool is ours."""
    binfile, bindata, s2file, s2image, s1file, s1image, s3file, hexfile, image32 = inputs
    out = os.path.join(workdir, "out")
    tmp = os.path.join(workdir, "tmp.bin")

    def ours(switches):
        return f"{q(cli)} -file:{q(switches[0])} -out:{q(out)} {' '.join(switches[1:])}"

    def bytes_check(expected, pascal=None, exact=False):
        def check():
            with open(out, "rb") as f:
                text = f.read()
            if pascal is None:
                return text == expected
            if exact and text != exact_array(expected, pascal):
                return False
            return array_bytes(text, pascal) == expected
        return check

    exact = quick
    jobs = []
    for label, path, image in (("S2", s2file, s2image), ("S1", s1file, s1image)):
        objcopy = f"objcopy -I srec -O binary --gap-fill 0xFF {q(path)}"
        jobs += [
            (f"{label} to binary", path, [
                Tool("tabulatrix-cli", ours((path, "-mhx2bin")), bytes_check(image)),
                Tool("objcopy", f"{objcopy} {q(out)}", bytes_check(image)),
                Tool("srec_cat", f"srec_cat {q(path)} -motorola -fill 0xFF -over {q(path)} -motorola "
                                 f"-o {q(out)} -binary 2>/dev/null", bytes_check(image)),
            ]),
            (f"{label} to C", path, [
                Tool("tabulatrix-cli", ours((path, "-mhx2c")), bytes_check(image, False, exact)),
                Tool("objcopy + xxd", f"{objcopy} {q(tmp)} && xxd -i -u -c 16 {q(tmp)} {q(out)}",
                     bytes_check(image, False)),
            ]),
            (f"{label} to Pascal", path, [
                Tool("tabulatrix-cli", ours((path, "-mhx2pas")), bytes_check(image, True, exact)),
                Tool("objcopy + data2inc", f"{objcopy} {q(tmp)} && data2inc -B -A {q(tmp)} {q(out)} Tab >/dev/null",
                     bytes_check(image, True)),
            ]),
        ]
    # 32-bit firmware: the image at 0x08000000, written by srec_cat.
    for label, path, switch, kind in (("S3", s3file, "-input:srec", "srec"),
                                      ("Intel HEX", hexfile, "-input:ihex", "ihex")):
        jobs.append((f"{label} to binary", path, [
            Tool("tabulatrix-cli", ours((path, switch, "-mhx2bin")), bytes_check(image32)),
            Tool("objcopy", f"objcopy -I {kind} -O binary --gap-fill 0xFF {q(path)} {q(out)}", bytes_check(image32)),
        ]))
    # The image a firmware build ships: the binary at 0x08000000 as records,
    # read back to compare (objcopy writes a file name in S0 and a 05
    # record, so the texts differ); eight parts merged, with a CRC-32.
    def read_back(kind, expected, base=0x08000000):
        def check():
            subprocess.run(["objcopy", "-I", kind, "-O", "binary", "--gap-fill", "0xff", out, tmp], check=True)
            with open(tmp, "rb") as f:
                return f.read() == expected
        return check

    for label, kind in (("Intel HEX", "ihex"), ("S-records", "srec")):
        jobs.append((f"binary to {label}", binfile, [
            Tool("tabulatrix-cli", ours((binfile, "-input:bin@0x08000000", f"-write:{kind}", "-mhx2bin")),
                 read_back(kind, bindata)),
            Tool("objcopy", f"objcopy -I binary -O {kind} --change-addresses 0x08000000 {q(binfile)} {q(out)}",
                 read_back(kind, bindata)),
        ]))
    part = len(bindata) // 8
    parts = []
    for i in range(8):
        path = os.path.join(workdir, f"part{i}.bin")
        with open(path, "wb") as f:
            f.write(bindata[i * part:(i + 1) * part])
        parts.append(path)
    merges = [f"-merge:bin@{0x08000000 + i * part:#x},{q(parts[i])}" for i in range(1, 8)]
    merged = bindata[:8 * part]
    crc = zlib.crc32(merged).to_bytes(4, "little")
    jobs.append(("merge 8 binaries", parts, [
        Tool("tabulatrix-cli", ours([parts[0], "-input:bin@0x08000000", *merges, "-mhx2bin"]), bytes_check(merged)),
    ]))
    jobs.append(("merge 8 + crc32", parts, [
        Tool("tabulatrix-cli", ours([parts[0], "-input:bin@0x08000000", *merges,
                                     f"-crc:crc32@{0x08000000 + 8 * part:#x}", "-mhx2bin"]),
             bytes_check(merged + crc)),
    ]))
    # The linker's ELF file of 16 MiB, one .text at 0x08000000.
    elfdata = bindata[:16 << 20]
    blob, obj, elf = (os.path.join(workdir, n) for n in ("elf.bin", "elf.o", "app.elf"))
    with open(blob, "wb") as f:
        f.write(elfdata)
    subprocess.run(["arm-none-eabi-objcopy", "-I", "binary", "-O", "elf32-littlearm", "-B", "arm",
                    "--rename-section", ".data=.text,contents,alloc,load,readonly,code", "elf.bin", "elf.o"],
                   check=True, cwd=workdir)
    subprocess.run(["arm-none-eabi-ld", "-Ttext=0x08000000", "-e", "0x08000000", "-o", elf, obj], check=True)
    elf_tools = lambda kind: [] if quick else [
        Tool("arm-none-eabi-objcopy", f"arm-none-eabi-objcopy -O {kind} {q(elf)} {q(out)}",
             read_back(kind, elfdata) if kind == "ihex" else bytes_check(elfdata))]
    jobs.append(("ELF to Intel HEX", elf, [
        Tool("tabulatrix-cli", ours((elf, "-input:elf", "-write:ihex", "-mhx2bin")), read_back("ihex", elfdata)),
    ] + elf_tools("ihex")))
    jobs.append(("ELF to binary", elf, [
        Tool("tabulatrix-cli", ours((elf, "-input:elf", "-mhx2bin")), bytes_check(elfdata)),
    ] + elf_tools("binary")))

    def uf2_check(expected, base):
        def check():
            with open(out, "rb") as f:
                blob = f.read()
            got = bytearray()
            for i in range(0, len(blob), 512):
                target = int.from_bytes(blob[i + 12:i + 16], "little")
                if target != base + len(got) or blob[i + 28:i + 32] != (0xE48BFF56).to_bytes(4, "little"):
                    return False
                got += blob[i + 32:i + 288]
            # (Widened to whole 4 KiB sectors with 0xFF.)
            rest = got[len(expected):]
            return bytes(got[:len(expected)]) == expected and len(rest) < 4096 and rest == b"\xff" * len(rest)
        return check

    jobs.append(("image to UF2", blob, [
        Tool("tabulatrix-cli", ours((blob, "-input:bin@0x10000000", "-family:rp2040", "-write:uf2", "-mhx2bin")),
             uf2_check(elfdata, 0x10000000)),
    ]))
    # A span of 4 GiB kept as its two bytes, against a span of two.
    far, near = os.path.join(workdir, "far.hex"), os.path.join(workdir, "near.hex")
    with open(far, "w") as f:
        f.write(":0100000011EE\n:02000004FFFFFC\n:01FFFF0022DF\n:00000001FF\n")
    with open(near, "w") as f:
        f.write(":0100000011EE\n:0100010022DC\n:00000001FF\n")
    def lines_check(want):
        return lambda: open(out, "rb").read().count(b"\n") == want

    for label, path, want in (("sparse", far, 6), ("two bytes", near, 4)):
        jobs.append((f"{label} info", path, [
            Tool("tabulatrix-cli", f"{q(cli)} -file:{q(path)} -input:ihex -info > {q(out)}", lines_check(want)),
        ]))
        jobs.append((f"{label} ihex", path, [
            Tool("tabulatrix-cli", ours((path, "-input:ihex", "-write:ihex", "-overwrite", "-mhx2bin")),
                 lines_check(4 if label == "sparse" else 2)),
        ]))
    jobs = [
        ("binary to C", binfile, [
            Tool("tabulatrix-cli", ours((binfile, "-bin2c")), bytes_check(bindata, False, exact)),
            Tool("xxd -i", f"xxd -i -u -c 16 {q(binfile)} {q(out)}", bytes_check(bindata, False)),
        ]),
        ("binary to C asm", binfile, [
            Tool("tabulatrix-cli", ours((binfile, "-bin2c", "-asm:elf64", "-values:1024")), asm_check(out, bindata)),
            Tool("xxd -i", f"xxd -i -u -c 16 {q(binfile)} {q(out)}", bytes_check(bindata, False)),
        ]),
        ("binary to C object", binfile, [
            Tool("tabulatrix-cli", ours((binfile, "-bin2c", "-obj:elf64-x86-64")), object_check(out, bindata)),
            Tool("objcopy -I binary", f"objcopy -I binary -O elf64-x86-64 {q(binfile)} {q(out)}",
                 lambda: os.path.getsize(out) > len(bindata)),
        ]),
        ("binary to C literal", binfile, [
            Tool("tabulatrix-cli", ours((binfile, "-bin2c", "-literal")), literal_check(out, bindata)),
            Tool("xxd -i", f"xxd -i -u -c 16 {q(binfile)} {q(out)}", bytes_check(bindata, False)),
        ]),
        ("binary to C words", binfile, [
            Tool("tabulatrix-cli", ours((binfile, "-bin2c", "-word:32")),
                 word_hex_check(out, bindata, rb"0x([0-9A-F]{8})", little=True)),
        ]),
        ("binary to vmem", binfile, [
            Tool("tabulatrix-cli", ours((binfile, "-input:bin", "-word:32,be", "-write:vmem", "-mhx2bin")),
                 word_hex_check(out, bindata, rb"(?m)(?:^| )([0-9A-F]{8})(?= |\r|$)")),
            Tool("srec_cat", f"srec_cat {q(binfile)} -binary -o {q(out)} -VMem 32",
                 word_hex_check(out, bindata, rb"(?m)(?:^| )([0-9A-F]{8})(?= |\r|$)")),
        ]),
        ("binary to mif", binfile, [
            Tool("tabulatrix-cli", ours((binfile, "-input:bin", "-word:32,be", "-write:mif", "-mhx2bin")),
                 word_hex_check(out, bindata, rb" ([0-9A-F]{8})(?=;| )", after=b"CONTENT BEGIN")),
            Tool("srec_cat", f"srec_cat {q(binfile)} -binary -o {q(out)} -Memory_Initialization_File 32",
                 word_hex_check(out, bindata, rb" ([0-9A-F]{8})(?=;| )", after=b"CONTENT BEGIN")),
        ]),
        ("binary to coe", binfile, [
            Tool("tabulatrix-cli", ours((binfile, "-input:bin", "-write:coe", "-mhx2bin")),
                 lambda: bytes.fromhex(b"".join(re.findall(rb"(?m)^(?:[0-9A-F]{2}[,;] ?)+", open(out, "rb").read()))
                                       .replace(b",", b"").replace(b";", b"").replace(b" ", b"").decode()) == bindata),
        ]),
        ("binary to Pascal", binfile, [
            Tool("tabulatrix-cli", ours((binfile, "-bin2pas")), bytes_check(bindata, True, exact)),
            Tool("data2inc", f"data2inc -B -A {q(binfile)} {q(out)} Tab >/dev/null", bytes_check(bindata, True)),
            Tool("bin2obj", f"bin2obj -x -c Tab -o {q(out)} {q(binfile)}", bytes_check(bindata, True)),
        ]),
    ] + jobs
    return [(name, path, out, tools[:1] if quick else tools) for name, path, tools in jobs]


def measure(jobs, workdir, runs):
    """Interleaves the tools' runs, so that the machine's moods fall on all
    alike. Returns the results and whether every output was right."""
    ok = True
    results = []
    for name, path, out, tools in jobs:
        ref = os.path.join(workdir, "ref")
        peaks = {}
        for tool in tools:
            # The warm-up, under GNU time for the peak, and the output check.
            peaks[tool.name] = run_once(tool.command, [out], workdir).peak_kib
            if not tool.check():
                print(f"WRONG OUTPUT: {name}: {tool.name}", flush=True)
                ok = False
            if tool is tools[0]:
                shutil.copyfile(out, ref)
        paths = path if isinstance(path, list) else [path]
        in_size = sum(os.path.getsize(p) for p in paths)
        out_size = os.path.getsize(ref)
        # The floor: cat reading the inputs, and cat writing a file of the
        # output's size, each timed as a process of its own.
        floor = Tool("cat floor", None, None)
        cat_read = f"cat {' '.join(q(p) for p in paths)} >/dev/null"
        cat_write = f"cat {q(ref)} > {q(out)}"
        floor_peak = max(run_once(cat_read, [], workdir).peak_kib, run_once(cat_write, [out], workdir).peak_kib)
        for r in range(runs):
            for tool in tools:
                # A slow competitor gets fewer runs; its median stays fair.
                if r >= 3 and tool.runs and min(x.seconds for x in tool.runs) > 5:
                    continue
                tool.runs.append(run_timed(tool.command, [out], workdir, peaks[tool.name]))
            read = run_timed(cat_read, [], workdir, floor_peak)
            write = run_timed(cat_write, [out], workdir, floor_peak)
            floor.runs.append(Run(read.seconds + write.seconds, floor_peak))
        results.append((name, in_size, out_size, tools, floor))
    return results, ok


def median(tool):
    return statistics.median(r.seconds for r in tool.runs)


def peak_mib(tool):
    return max(r.peak_kib for r in tool.runs) / 1024


def report(results, quick, baseline_mib, image_sizes):
    mib = 1 << 20
    targets = []
    print()
    print(f"{'job':<20} {'tool':<20} {'median s':>9} {'peak MiB':>9} {'vs best':>8} {'vs cat':>7}")
    for name, in_size, out_size, tools, floor in results:
        ours = tools[0]
        best = min(tools[1:], key=median) if len(tools) > 1 else None
        for tool in tools + [floor]:
            vs_best = f"{median(best) / median(tool):7.1f}x" if best and tool is ours else ""
            vs_cat = f"{median(tool) / median(floor):6.1f}x" if tool is not floor else ""
            print(f"{name:<20} {tool.name:<20} {median(tool):9.3f} {peak_mib(tool):9.1f} {vs_best:>8} {vs_cat:>7}")
        if quick:
            continue
        ratio = median(ours) / median(floor)
        used = peak_mib(ours) - baseline_mib
        if name.startswith("merge"):
            # The inputs and the image of their size.
            limit = 2 * in_size / mib + 32
            targets.append((f"{name}: {ratio:.2f}x the cat floor (<= 1.5x)", ratio <= 1.5))
            targets.append((f"{name}: memory {used:.0f} MiB above start-up <= inputs + image + 32 = {limit:.0f} MiB",
                            used <= limit))
            if name == "merge 8 + crc32":
                plain = next(median(t[0]) for n, _, _, t, _ in results if n == "merge 8 binaries")
                targets.append((f"{name}: {median(ours) / plain:.2f}x the merge alone (<= 1.1x)",
                                median(ours) <= 1.1 * plain))
            continue
        if name in ("binary to Intel HEX", "binary to S-records"):
            limit = 2 * in_size / mib + 32
            targets.append((f"{name}: {median(best) / median(ours):.1f}x objcopy (>= 3x)",
                            median(best) >= 3 * median(ours)))
            targets.append((f"{name}: {ratio:.2f}x the cat floor (<= 2x)", ratio <= 2))
            targets.append((f"{name}: memory {used:.0f} MiB above start-up <= input + image + 32 = {limit:.0f} MiB",
                            used <= limit))
            continue
        if name == "binary to C object":
            used = peak_mib(ours) - baseline_mib
            limit = in_size / mib + 32
            targets.append((f"{name}: {ratio:.2f}x the cat floor (<= 1.2x)", ratio <= 1.2))
            targets.append((f"{name}: memory {used:.0f} MiB above start-up <= input + 32 = {limit:.0f} MiB",
                            used <= limit))
            continue
        if name.startswith("ELF to"):
            goal = 2 if name == "ELF to Intel HEX" else 1.5
            targets.append((f"{name}: {ratio:.2f}x the cat floor (<= {goal}x)", ratio <= goal))
            if name == "ELF to Intel HEX" and best:
                targets.append((f"{name}: {median(best) / median(ours):.1f}x arm-none-eabi-objcopy (>= 3x)",
                                median(best) >= 3 * median(ours)))
            continue
        if name == "image to UF2":
            targets.append((f"{name}: {ratio:.2f}x the cat floor (<= 2x)", ratio <= 2))
            continue
        if name.startswith("sparse"):
            two = next(t[0] for n, _, _, t, _ in results if n == "two bytes" + name[len("sparse"):])
            targets.append((f"{name}: {median(ours) / median(two):.2f}x the same job on two bytes (<= 3x)",
                            median(ours) <= 3 * median(two)))
            targets.append((f"{name}: peak {peak_mib(ours):.1f} MiB (< 40 MiB)", peak_mib(ours) < 40))
            continue
        if name.startswith("two bytes"):
            continue
        if name in ("binary to C words", "binary to vmem", "binary to mif", "binary to coe"):
            # The words: at most twice the floor, and where srec_cat writes
            # the file, three times as fast as it.
            limit = in_size / mib + 32
            targets.append((f"{name}: {ratio:.2f}x the cat floor (<= 2x)", ratio <= 2))
            if best:
                targets.append((f"{name}: {median(best) / median(ours):.1f}x srec_cat (>= 3x)",
                                median(best) >= 3 * median(ours)))
            targets.append((f"{name}: memory {used:.0f} MiB above start-up <= input + 32 = {limit:.0f} MiB",
                            used <= limit))
            continue
        if not best or name.startswith("S1"):
            continue
        speedup = median(best) / median(ours)
        ratio = median(ours) / median(floor)
        # What a conversion adds to the program's own start-up size: for a
        # binary the input and at most 32 MiB; for records the input, the
        # image and at most 32 MiB.
        used = peak_mib(ours) - baseline_mib
        binary = name.startswith("binary")
        image_mib = image_sizes.get(name.rsplit(" to ", 1)[0], in_size) / mib
        limit = in_size / mib + 32 if binary else in_size / mib + image_mib + 32
        memory = (f"{name}: memory {used:.0f} MiB above start-up <= "
                  f"{'input' if binary else 'input + image'} + 32 = {limit:.0f} MiB", used <= limit)
        if name.endswith("to binary"):
            objcopy = median(tools[1]) / median(ours)
            if name == "S2 to binary":
                targets.append((f"{name}: {ratio:.2f}x the cat floor (<= 2x, 1.5x stretch)", ratio <= 2))
            else:
                targets.append((f"{name}: {ratio:.2f}x the cat floor (<= 2x)", ratio <= 2))
                targets.append((f"{name}: {objcopy:.1f}x objcopy (>= 3x)", objcopy >= 3))
            targets.append(memory)
            continue
        goal = 15 if binary else 10
        targets.append((f"{name}: {speedup:.1f}x the fastest competitor (>= {goal}x)", speedup >= goal))
        targets.append((f"{name}: {ratio:.2f}x the cat floor (<= 2x)", ratio <= 2))
        targets.append(memory)
    print()
    for text, met in targets:
        print(("met     " if met else "MISSED  ") + text)
    return all(met for _, met in targets)


def scaling(cli, workdir, runs):
    """Binary to C at 1 MiB, 64 MiB and 1 GiB (the last a sparse file): the
    same MB/s within a factor of 1.5, and peak memory flat beyond the input."""
    print(f"{'input MiB':>10} {'median s':>9} {'MB/s in':>9} {'peak MiB':>9} {'peak - input MiB':>17}")
    rates, extras = [], []
    for size in (1, 64, 1024):
        path = os.path.join(workdir, f"in{size}.bin")
        with open(path, "wb") as f:
            if size >= 1024:
                f.truncate(size << 20)
            else:
                f.write(random_bytes(size << 20, size))
        out = os.path.join(workdir, "out")
        tool = Tool("tabulatrix-cli", f"{q(cli)} -file:{q(path)} -out:{q(out)} -bin2c -overwrite", None)
        run_once(tool.command, [out], workdir)
        for _ in range(runs if size < 1024 else max(1, runs // 2)):
            tool.runs.append(run_once(tool.command, [out], workdir))
        m = median(tool)
        rates.append(size * 1.048576 / m)
        extras.append(peak_mib(tool) - size)
        print(f"{size:>10} {m:9.3f} {rates[-1]:9.0f} {peak_mib(tool):9.1f} {extras[-1]:17.1f}")
        os.remove(path)
        os.remove(out)
    spread = max(rates) / min(rates)
    print(f"\n{'met    ' if spread <= 1.5 else 'MISSED '} MB/s spread {spread:.2f}x (<= 1.5x)")
    flat = max(extras) - min(extras)
    print(f"{'met    ' if flat <= 32 else 'MISSED '} memory beyond the input varies by {flat:.1f} MiB (<= 32)")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--quick", action="store_true", help="small inputs, output checks of tabulatrix-cli only")
    parser.add_argument("--scaling", action="store_true", help="time and memory at 1 MiB, 64 MiB and 1 GiB")
    parser.add_argument("--runs", type=int, default=5, help="timed runs after the warm-up (default 5)")
    parser.add_argument("--cli", default=DEFAULT_CLI, help="the tabulatrix-cli to measure")
    parser.add_argument("--only", default="", help="only the jobs whose names hold this text, such as 'binary to C'")
    parser.add_argument("--compile-only", action="store_true",
                        help="only the compile rows: gcc on a 16 MiB image in three forms")
    args = parser.parse_args()
    cli = os.path.abspath(args.cli)
    if not os.access(cli, os.X_OK):
        sys.exit(f"no tabulatrix-cli at {cli}: build first (bash tools/quickstart.sh run)")

    with tempfile.TemporaryDirectory(prefix="tabulatrix-compare-") as workdir:
        if args.scaling:
            ensure_tools(["/usr/bin/time"])
            scaling(cli, workdir, args.runs)
            return
        ensure_tools(["srec_cat", "/usr/bin/time", "arm-none-eabi-objcopy", "arm-none-eabi-ld"] if args.quick
                     else list(TOOLS))
        if args.compile_only:
            met = report_compile(compile_rows(cli, workdir, 16 << 20), 16 << 20)
            if not met:
                print("\nsome targets missed (see above)")
            return
        runs = 1 if args.quick else args.runs
        bin_size = (64 << 10) + 3 if args.quick else 64 << 20
        s2_size = (300 << 10) if args.quick else 16 << 20
        s1_size = 60 << 10
        print(f"inputs: binary {bin_size} bytes, S2 image {s2_size} bytes, S1 image {s1_size} bytes", flush=True)
        binfile = os.path.join(workdir, "random.bin")
        bindata = random_bytes(bin_size, 1)
        with open(binfile, "wb") as f:
            f.write(bindata)
        s2holes = [(a, a + 4096) for a in range(s2_size // 8, s2_size - 8192, s2_size // 8)]
        s2file, s2image = make_srec(workdir, "image-s2", s2_size, s2holes, 3, 2)
        s1file, s1image = make_srec(workdir, "image-s1", s1_size, [(0x4000, 0x4100), (0x9000, 0x9003)], 2, 3)
        s3file, image32 = make_srec(workdir, "image-s3", s2_size, s2holes, 4, 4, offset=0x08000000)
        hexfile, _ = make_srec(workdir, "image-ihex", s2_size, s2holes, 4, 4, offset=0x08000000, intel=True)
        inputs = (binfile, bindata, s2file, s2image, s1file, s1image, s3file, hexfile, image32)
        jobs = [job for job in jobs_for(cli, workdir, inputs, args.quick) if args.only in job[0]]
        results, ok = measure(jobs, workdir, runs)
        baseline = run_once(f"{q(cli)} -h", [], workdir).peak_kib / 1024
        met = report(results, args.quick, baseline, {"S2": len(s2image), "S1": len(s1image), "S3": len(image32),
                                                      "Intel HEX": len(image32)})
        if not args.quick and not args.only:
            met = report_compile(compile_rows(cli, workdir, 16 << 20), 16 << 20) and met
        if not ok:
            sys.exit("some outputs were wrong (see WRONG OUTPUT above)")
        if args.quick:
            print("\nquick: every output checked")
        elif not met:
            print("\nsome targets missed (see above)")


if __name__ == "__main__":
    main()

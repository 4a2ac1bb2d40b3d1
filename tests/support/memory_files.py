#!/usr/bin/env python3
"""Readers of the FPGA memory files, written from their descriptions, for
the tests: each prints one line per word, "INDEX VALUE" in hex.

  memory_files.py vmem FILE     Verilog $readmemh text (@ word addresses)
  memory_files.py mif FILE      an Intel memory initialization file
  memory_files.py coe FILE      a Xilinx coefficients file
  memory_files.py words FILE BITS le|be [FIRST]
                                the bytes of a binary file as words, from
                                word index FIRST (default 0)
"""
import re
import sys


def vmem(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    words, at = {}, 0
    for token in text.split():
        if token.startswith("@"):
            at = int(token[1:], 16)
        else:
            words[at] = int(token, 16)
            at += 1
    return words


def mif(text):
    text = re.sub(r"--[^\n]*", " ", text)
    head = dict((k.upper(), v) for k, v in re.findall(r"(\w+)\s*=\s*(\w+)\s*;", text.split("CONTENT")[0]))
    assert head["ADDRESS_RADIX"] == "HEX" and head["DATA_RADIX"] == "HEX", head
    body = re.search(r"CONTENT\s+BEGIN(.*)END\s*;", text, re.S).group(1)
    words = {}
    for entry in body.split(";"):
        if not entry.strip():
            continue
        address, values = entry.split(":")
        address = address.strip()
        if address.startswith("["):
            first, last = (int(a, 16) for a in address.strip("[]").split(".."))
            for a in range(first, last + 1):
                words[a] = int(values, 16)
            continue
        for i, value in enumerate(values.split()):
            words[int(address, 16) + i] = int(value, 16)
    assert len(words) <= int(head["DEPTH"]), (len(words), head)
    return words


def coe(text):
    text = "\n".join(line for line in text.splitlines() if not line.lstrip().startswith(";"))
    radix = int(re.search(r"memory_initialization_radix\s*=\s*(\d+)\s*;", text).group(1))
    vector = re.search(r"memory_initialization_vector\s*=(.*?);", text, re.S).group(1)
    values = [v for v in re.split(r"[,\s]+", vector) if v]
    return {i: int(v, radix) for i, v in enumerate(values)}


def words(path, bits, order, first=0):
    data = open(path, "rb").read()
    n = bits // 8
    return {first + i // n: int.from_bytes(data[i:i + n], "little" if order == "le" else "big")
            for i in range(0, len(data) - len(data) % n, n)}


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind == "words":
        result = words(path, int(sys.argv[3]), sys.argv[4], int(sys.argv[5], 0) if len(sys.argv) > 5 else 0)
    else:
        result = {"vmem": vmem, "mif": mif, "coe": coe}[kind](open(path).read())
    for index in sorted(result):
        print("%x %x" % (index, result[index]))


if __name__ == "__main__":
    main()

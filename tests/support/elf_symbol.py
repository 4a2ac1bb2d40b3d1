#!/usr/bin/env python3
"""Reads a symbol's bytes from an ELF file, relocatable or linked, of either
class and byte order, written from the ELF format's description so that the
tests do not take a tool's word for what an object holds.

  elf_symbol.py FILE NAME          the symbol's bytes, as hex
  elf_symbol.py --value FILE NAME  its bytes as an unsigned number in the file's order
  elf_symbol.py --size FILE NAME   its st_size
  elf_symbol.py --section FILE NAME  type flags align of the section holding it
"""
import struct
import sys


def read(path):
    d = open(path, 'rb').read()
    if d[:4] != b'\x7fELF':
        sys.exit(f'{path}: no ELF file')
    wide = d[4] == 2
    e = '<' if d[5] == 1 else '>'
    if wide:
        (shoff,) = struct.unpack_from(e + 'Q', d, 0x28)
        shentsize, shnum, shstrndx = struct.unpack_from(e + 'HHH', d, 0x3A)
        form = 'IIQQQQIIQQ'
    else:
        (shoff,) = struct.unpack_from(e + 'I', d, 0x20)
        shentsize, shnum, shstrndx = struct.unpack_from(e + 'HHH', d, 0x2E)
        form = 'IIIIIIIIII'
    keys = ('name', 'type', 'flags', 'addr', 'off', 'size', 'link', 'info', 'align', 'ent')
    sections = [dict(zip(keys, struct.unpack_from(e + form, d, shoff + i * shentsize))) for i in range(shnum)]

    def text(table, at):
        return d[table + at:d.index(b'\0', table + at)].decode()

    for s in sections:
        s['name'] = text(sections[shstrndx]['off'], s['name'])
    symbols = {}
    for s in sections:
        if s['type'] != 2:  # SHT_SYMTAB
            continue
        strings = sections[s['link']]['off']
        for j in range(s['size'] // s['ent']):
            at = s['off'] + j * s['ent']
            if wide:
                n, info, _, shndx, value, size = struct.unpack_from(e + 'IBBHQQ', d, at)
            else:
                n, value, size, info, _, shndx = struct.unpack_from(e + 'IIIBBH', d, at)
            if n:
                symbols[text(strings, n)] = dict(value=value, size=size, shndx=shndx, info=info)
    return d, e, sections, symbols


def main():
    args = sys.argv[1:]
    mode = args.pop(0) if args[0].startswith('--') else '--bytes'
    path, name = args
    d, order, sections, symbols = read(path)
    if name not in symbols:
        sys.exit(f'{path}: no symbol {name}')
    sym = symbols[name]
    sec = sections[sym['shndx']]
    if mode == '--size':
        print(sym['size'])
        return
    if mode == '--section':
        print(sec['name'], sec['type'], sec['flags'], sec['align'])
        return
    at = sec['off'] + sym['value'] - sec['addr']
    data = d[at:at + sym['size']]
    if mode == '--value':
        print(int.from_bytes(data, 'little' if order == '<' else 'big'))
    else:
        print(data.hex())


main()

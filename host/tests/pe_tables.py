#!/usr/bin/python3
"""Prints the export and import tables of a Windows PE file (DLL or EXE).

Usage: pe_tables.py FILE

Reads the export directory, the import directory and the delay-load import
directory straight from the file, so the answer does not depend on how a
disassembler lays out its report. Prints one line per entry:

    export NAME              a name the file exports
    export #ORDINAL          an export that has an ordinal but no name
    import DLL NAME          a name the file imports from DLL
    import DLL #ORDINAL      an import by ordinal
    import DLL               a DLL the file loads (printed once per DLL)

Exits with status 2 and a message when FILE is not a readable PE file.
"""
import struct
import sys


class PeError(Exception):
    pass


class PeFile:
    def __init__(self, data):
        self.data = data
        if len(data) < 0x40 or data[:2] != b"MZ":
            raise PeError("no MZ header: expected a Windows DLL or EXE")
        pe = self.u32(0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise PeError("no PE signature at offset 0x%x" % pe)
        coff = pe + 4
        sections = self.u16(coff + 2)
        optional_size = self.u16(coff + 16)
        optional = coff + 20
        magic = self.u16(optional)
        if magic == 0x20B:  # PE32+
            self.pe32plus = True
            self.image_base = self.u64(optional + 24)
            count_at, dirs_at = optional + 108, optional + 112
        elif magic == 0x10B:  # PE32
            self.pe32plus = False
            self.image_base = self.u32(optional + 28)
            count_at, dirs_at = optional + 92, optional + 96
        else:
            raise PeError("unknown optional header magic 0x%x" % magic)
        self.directory_count = self.u32(count_at)
        self.directories_at = dirs_at
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            s = table + 40 * i
            virtual_size, virtual_address, raw_size, raw_at = self.fields("<IIII", s + 8)
            self.sections.append((virtual_address, max(virtual_size, raw_size),
                                  raw_at, raw_size))

    def fields(self, fmt, at):
        if at < 0 or at + struct.calcsize(fmt) > len(self.data):
            raise PeError("file ends inside a table (offset 0x%x)" % at)
        return struct.unpack_from(fmt, self.data, at)

    def unpack(self, fmt, at):
        return self.fields(fmt, at)[0]

    def u16(self, at):
        return self.unpack("<H", at)

    def u32(self, at):
        return self.unpack("<I", at)

    def u64(self, at):
        return self.unpack("<Q", at)

    def directory(self, index):
        if index >= self.directory_count:
            return 0, 0
        at = self.directories_at + 8 * index
        return self.u32(at), self.u32(at + 4)

    def offset(self, rva):
        for virtual_address, size, raw_at, raw_size in self.sections:
            if virtual_address <= rva < virtual_address + size:
                if rva - virtual_address >= raw_size:
                    raise PeError("address 0x%x lies in a section's zero-filled tail" % rva)
                return raw_at + rva - virtual_address
        raise PeError("address 0x%x lies in no section" % rva)

    def string(self, rva):
        at = self.offset(rva)
        end = self.data.find(b"\0", at)
        if end < 0:
            raise PeError("unterminated name at address 0x%x" % rva)
        return self.data[at:end].decode("latin-1")

    def exports(self):
        rva, size = self.directory(0)
        if rva == 0 or size == 0:
            return []
        at = self.offset(rva)
        base = self.u32(at + 16)
        functions = self.u32(at + 20)
        names = self.u32(at + 24)
        function_table = self.offset(self.u32(at + 28)) if functions else 0
        name_table = self.offset(self.u32(at + 32)) if names else 0
        ordinal_table = self.offset(self.u32(at + 36)) if names else 0
        named = set()
        result = []
        for i in range(names):
            result.append(self.string(self.u32(name_table + 4 * i)))
            named.add(self.u16(ordinal_table + 2 * i))
        for i in range(functions):
            if i not in named and self.u32(function_table + 4 * i) != 0:
                result.append("#%d" % (base + i))
        return result

    def thunk_names(self, table_rva):
        """The names of an import lookup table; table_rva is an RVA."""
        width, fmt = (8, "<Q") if self.pe32plus else (4, "<I")
        ordinal_flag = 1 << (8 * width - 1)
        at = self.offset(table_rva)
        names = []
        while True:
            entry = self.unpack(fmt, at)
            if entry == 0:
                return names
            if entry & ordinal_flag:
                names.append("#%d" % (entry & 0xFFFF))
            else:
                names.append(self.string((entry & 0x7FFFFFFF) + 2))
            at += width

    def imports(self):
        result = []
        rva, size = self.directory(1)
        if rva and size:
            at = self.offset(rva)
            while True:
                lookup, _, _, name_rva, address = self.fields("<IIIII", at)
                if name_rva == 0 and lookup == 0 and address == 0:
                    break
                result.append((self.string(name_rva), self.thunk_names(lookup or address)))
                at += 20
        rva, size = self.directory(13)  # delay-load imports
        if rva and size:
            at = self.offset(rva)
            while True:
                fields = self.fields("<IIIIIIII", at)
                if not any(fields):
                    break
                attributes, name, _, _, name_table = fields[:5]
                # Old-style entries hold virtual addresses, not RVAs.
                adjust = 0 if attributes & 1 else self.image_base
                result.append((self.string(name - adjust), self.thunk_names(name_table - adjust)))
                at += 32
        return result


def main(argv):
    if len(argv) != 2 or argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(argv) == 2 else 2
    try:
        with open(argv[1], "rb") as f:
            pe = PeFile(f.read())
        lines = ["export " + name for name in pe.exports()]
        for dll, names in pe.imports():
            lines.append("import " + dll)
            lines.extend("import %s %s" % (dll, name) for name in names)
    except (OSError, PeError) as e:
        sys.stderr.write("pe_tables.py: %s: %s\n" % (argv[1], e))
        return 2
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

// vdimg: the command-line face of the image library.
#include <stdio.h>
#include <string.h>

#include <cinttypes>
#include <string>
#include <vector>

#include "item_entry.h"
#include "vdimage/reader.h"
#include "vdimage/writer.h"

namespace {

constexpr int kOk = 0, kFailed = 1, kUsage = 2;

const char kHelp[] =
    "usage:\n"
    "  vdimg pack OUTPUT [ITEM...] [-m MANIFEST]...\n"
    "  vdimg list IMAGE\n"
    "  vdimg extract IMAGE MAIN:SUB OUTPUT\n"
    "  vdimg --help\n"
    "\n"
    "pack     writes a firmware image holding the items, in the order given (command-line items\n"
    "         first, then each manifest's). The output is replaced only when it is complete.\n"
    "list     prints one line per item: main type, sub type (both quoted, so blanks show),\n"
    "         offset and length in bytes.\n"
    "extract  writes the item's bytes to OUTPUT.\n"
    "\n"
    "ITEM is MAIN:SUB=FILE: MAIN, the main type, is the text before the first ':' (1 to 8 bytes);\n"
    "SUB, the sub type, runs to the next '=' (1 to 16 bytes); FILE is the rest. Types are stored\n"
    "as given: the main type matches exactly (\"FES\" is not \"FES     \", quote trailing blanks),\n"
    "the sub type without regard to case. Each pair may appear once.\n"
    "  vdimg pack fw.img 'FES     :FES_1-0000000000=fes1.bin' 12345678:1234567890___MBR=mbr.bin\n"
    "\n"
    "A MANIFEST holds one ITEM per line; empty lines and lines starting with '#' are skipped,\n"
    "lines are not trimmed, and a relative FILE is taken from the manifest's folder.\n"
    "\n"
    "Exit status: 0 done, 1 failed (the reason is printed), 2 bad usage.\n";

int Usage(const std::string& problem) {
    fprintf(stderr, "vdimg: %s\n\n%s", problem.c_str(), kHelp);
    return kUsage;
}

int Failed(const std::string& problem) {
    fprintf(stderr, "vdimg: %s\n", problem.c_str());
    return kFailed;
}

// A type field made printable: quoted, with quotes, backslashes and unprintable bytes escaped.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

int Pack(const std::vector<std::string>& args) {
    if (args.empty()) return Usage("pack needs an OUTPUT");
    std::vector<vdimg::ItemEntry> entries, manifest_entries;
    std::string error;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "-m" || args[i] == "--manifest") {
            if (++i == args.size()) return Usage(args[i - 1] + " needs a MANIFEST");
            if (!vdimg::ReadManifest(args[i], &manifest_entries, &error)) return Failed(error);
            continue;
        }
        vdimg::ItemEntry entry;
        if (!vdimg::ParseItemEntry(args[i], &entry, &error)) return Usage(error);
        entries.push_back(std::move(entry));
    }
    entries.insert(entries.end(), manifest_entries.begin(), manifest_entries.end());
    vdimage::ImageWriter writer;
    for (const auto& entry : entries)
        if (!writer.AddFromFile(entry.main_type, entry.sub_type, entry.file, &error)) return Failed(error);
    if (!writer.Write(args[0], &error)) return Failed(args[0] + ": " + error);
    return kOk;
}

int List(const std::vector<std::string>& args) {
    if (args.size() != 1) return Usage("list takes one IMAGE");
    std::string error;
    auto image = vdimage::ImageReader::Open(args[0], &error);
    if (!image) return Failed(args[0] + ": " + error);
    printf("%-10s  %-18s  %14s  %14s\n", "MAIN", "SUB", "OFFSET", "LENGTH");
    for (const auto& item : image->items())
        printf("%-10s  %-18s  %14" PRIu64 "  %14" PRIu64 "\n", Quoted(item.main()).c_str(),
               Quoted(item.sub()).c_str(), item.offset, item.length);
    return kOk;
}

int Extract(const std::vector<std::string>& args) {
    if (args.size() != 3) return Usage("extract takes IMAGE MAIN:SUB OUTPUT");
    std::string main_type, sub_type, error;
    if (!vdimg::ParseTypes(args[1], &main_type, &sub_type))
        return Usage("\"" + args[1] + "\" is not MAIN:SUB");
    auto image = vdimage::ImageReader::Open(args[0], &error);
    if (!image) return Failed(args[0] + ": " + error);
    const long index = image->Find(main_type, sub_type);
    if (index < 0) return Failed(args[0] + ": no item " + Quoted(main_type) + ":" + Quoted(sub_type));
    if (!vdimage::ExtractItem(*image, static_cast<size_t>(index), args[2], &error))
        return Failed(args[2] + ": " + error);
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage("no command given");
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        fputs(kHelp, stdout);
        return kOk;
    }
    try {
        if (command == "pack") return Pack(args);
        if (command == "list") return List(args);
        if (command == "extract") return Extract(args);
    } catch (const std::exception& e) {
        return Failed(e.what());
    }
    return Usage("unknown command \"" + command + "\"");
}

// The reference for bench/rescue.sh, through a strong repairing PDF library's API (qpdf):
//   count FILE        prints how many image objects the library finds in FILE after its own
//                     repair, thumbnails (/Thumb of a page) and masks of other images aside;
//                     0 when it cannot read the file at all.
//   objstm IN OUT     writes IN again with object streams and a cross-reference stream.
// The library's old smart pointer is not used here.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <cstring>
#include <exception>
#include <set>
#include <string>

namespace {

int Count(const char* path) {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.setAttemptRecovery(true);
    pdf.processFile(path);
    std::set<QPDFObjGen> images, excluded;
    for (QPDFObjectHandle& object : pdf.getAllObjects()) {
        QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
        if (!dict.isDictionary())
            continue;
        if (object.isStream() && dict.getKey("/Subtype").isNameAndEquals("/Image")) {
            images.insert(object.getObjGen());
            for (const char* key : {"/SMask", "/Mask"})
                if (dict.getKey(key).isStream())
                    excluded.insert(dict.getKey(key).getObjGen());
        } else if (dict.getKey("/Type").isNameAndEquals("/Page") && dict.getKey("/Thumb").isStream()) {
            excluded.insert(dict.getKey("/Thumb").getObjGen());
        }
    }
    int count = 0;
    for (const QPDFObjGen& id : images)
        count += excluded.count(id) == 0;
    return count;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::strcmp(argv[1], "count") == 0) {
            int count = 0;
            try {
                count = Count(argv[2]);
            } catch (const std::exception&) {
                count = 0; // nothing the library could read
            }
            std::printf("%d\n", count);
            return 0;
        }
        if (argc == 4 && std::strcmp(argv[1], "objstm") == 0) {
            QPDF pdf;
            pdf.processFile(argv[2]);
            QPDFWriter writer(pdf, argv[3]);
            writer.setObjectStreamMode(qpdf_o_generate);
            writer.write();
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: folinex-bench-rescue-count count FILE | objstm IN OUT\n");
    return 2;
}

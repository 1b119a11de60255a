// The ends of worker processes that the engine brings about: the first SIGINT or SIGTERM ends a
// run even while a worker sits in a step of the engine that never checks for it (the
// coordinator kills that worker after the grace), and an engine crash fails its document alone.
#include "CEngineStarter.h"
#include "ExportToolFront.h"
#include "PdfWriter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <unistd.h>

namespace {

// An engine whose document never ends: it asks its coordinator to stop, as a user's signal
// would, then blocks every signal and waits. A sandboxed worker may signal no process outside
// its sandbox (Landlock's signal scope), so these runs go without it.
class CStuckEngine : public CEngineStarter {
public:
    std::shared_ptr<pdfobjects::CPdf> Open(const char*, const std::string&) override {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, nullptr);
        kill(getppid(), signal);
        while (true)
            pause();
    }
    int signal = SIGTERM;
};

TEST(ExportToolStop, TheFirstSignalEndsAWorkerStuckInTheEngine) {
    for (int signal : {SIGTERM, SIGINT}) {
        TempDir tmp;
        for (const char* name : {"a.pdf", "b.pdf"}) {
            PdfWriter pdf;
            pdf.AddImagePage({pdf.AddImage(1, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                           std::string(1, '\x01'))});
            ASSERT_TRUE(pdf.WriteTo(tmp / name));
        }
        CStuckEngine engine;
        engine.signal = signal;
        const std::string out = tmp / "out", a = tmp / "a.pdf", b = tmp / "b.pdf";
        const char* argv[] = {"folinex-export", "-j",        "1",      "--no-sandbox",
                              "-o",             out.c_str(), a.c_str(), b.c_str()};
        std::ostringstream outText, errText;
        const int status = RunExportTool(8, argv, {outText, errText, false, false, &engine});
        const std::string err = errText.str();
        EXPECT_EQ(status, 128 + signal) << err;
        EXPECT_NE(err.find("Failed: " + a + ": interrupted\n"), std::string::npos) << err;
        EXPECT_EQ(err.find(b), std::string::npos) << "the next document never starts: " << err;
        EXPECT_NE(err.find("Interrupted\n"), std::string::npos) << err;
    }
}

// An engine that crashes on the document named crash.pdf, as a fault in its code would.
class CCrashingEngine : public CEngineStarter {
public:
    std::shared_ptr<pdfobjects::CPdf> Open(const char* path, const std::string& password) override {
        const std::string name(path);
        if (name.size() >= 9 && name.compare(name.size() - 9, 9, "crash.pdf") == 0) {
            std::signal(SIGSEGV, SIG_DFL);
            std::raise(SIGSEGV);
        }
        return CEngineStarter::Open(path, password);
    }
};

TEST(ExportToolStop, AnEngineCrashFailsItsDocumentWithAReasonOfItsOwn) {
    TempDir tmp;
    for (const char* name : {"a.pdf", "crash.pdf", "b.pdf"}) {
        PdfWriter pdf;
        pdf.AddImagePage({pdf.AddImage(1, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                       std::string(1, '\x01'))});
        ASSERT_TRUE(pdf.WriteTo(tmp / name));
    }
    CCrashingEngine engine;
    const std::string out = tmp / "out", a = tmp / "a.pdf", crash = tmp / "crash.pdf",
                      b = tmp / "b.pdf";
    const char* argv[] = {"folinex-export", "--json", "-j", "2", "-o", out.c_str(),
                          a.c_str(), crash.c_str(), b.c_str()};
    std::ostringstream outText, errText;
    const int status = RunExportTool(9, argv, {outText, errText, false, false, &engine});
    const std::string err = errText.str();
    EXPECT_EQ(status, 1) << err;
    EXPECT_NE(err.find("Failed: " + crash +
                       ": the PDF engine crashed: its export process was killed by signal 11"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("Done: " + a), std::string::npos) << err;
    EXPECT_NE(err.find("Done: " + b), std::string::npos) << err;
    EXPECT_NE(outText.str().find("\"reason_code\":\"engine_crash\""), std::string::npos)
        << outText.str();
}

} // namespace

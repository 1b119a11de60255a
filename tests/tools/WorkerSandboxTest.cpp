// The sandbox of the export processes, tried from inside one: a stand-in engine, handed in as
// any engine is, attempts what a document that took over the engine would, after the worker
// has confined itself and before it opens the document.
#include "ExportToolFront.h"

#include "CEscapingEngine.h"
#include "FileTree.h"
#include "PdfWriter.h"
#include "Sandbox.h"
#include "TempDir.h"
#include "ToolInProcess.h"
#include "Unprivileged.h"
#include "WorkerSandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

void WriteImagesPdf(const std::string& path) {
    PdfWriter pdf;
    const int grey = pdf.AddImage(2, 2, "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                  std::string("\x00\x40\x80\xff", 4));
    const int rgb = pdf.AddImage(1, 2, "/ColorSpace /DeviceRGB /BitsPerComponent 8",
                                 std::string("\xff\x00\x00\x00\x00\xff", 6));
    const int bits = pdf.AddImage(8, 1, "/ColorSpace /DeviceGray /BitsPerComponent 1",
                                  std::string("\xa5", 1));
    pdf.AddImagePage({grey, rgb});
    pdf.AddImagePage({bits});
    ASSERT_TRUE(pdf.WriteTo(path));
}

// In both forms (the batch, and --root), and for a user whom the files' permissions would let
// do all of it, the export process that the engine runs in can write only in its root's folder
// (out/doc),
// read only its document, and open no socket, run no program and start no process; threads
// still run, and the document is exported.
TEST(WorkerSandbox, AnEngineThatTriesToEscapeIsRefusedEachTime) {
    const SandboxState offered = ProbeSandbox();
    for (const char* form : {"batch", "--root", "batch, as an unprivileged user"}) {
        SCOPED_TRACE(form);
        const bool bRootForm = std::string(form) == "--root";
        const bool bUnprivileged = std::string(form).find("unprivileged") != std::string::npos;
        TempDir tmp;
        WriteImagesPdf(tmp / "doc.pdf");
        ASSERT_TRUE(WriteFile(tmp / "secret.txt", "key"));
        std::filesystem::create_directories(tmp / "out/other");
        std::filesystem::create_directories(tmp / "out/doc");
        for (const char* path : {"", "/out", "/out/other", "/out/doc"}) {
            ASSERT_EQ(chmod((tmp.path() + path).c_str(), 0777), 0);
        }
        ASSERT_EQ(chmod((tmp / "secret.txt").c_str(), 0644), 0);
        ASSERT_EQ(chmod((tmp / "doc.pdf").c_str(), 0644), 0);
        // Each form writes into out/doc, the root's folder.
        CEscapingEngine engine(tmp / "outside.txt", tmp / "secret.txt", tmp / "out/doc");
        InProcessRun run;
        if (bUnprivileged) {
            const int status = RunAsUnprivileged([&] {
                const InProcessRun inner = RunToolInProcess(
                    {"-j", "1", "--subfolders", "-o", tmp / "out", tmp / "doc.pdf"}, &engine);
                return WriteFile(tmp / "out/err.txt", inner.err) ? inner.status : 99;
            });
            run.status = status;
            run.err = ReadFile(tmp / "out/err.txt");
        } else {
            run = bRootForm
                      ? RunToolInProcess({"--root", tmp / "out/doc/doc", tmp / "doc.pdf"}, &engine)
                      : RunToolInProcess({"-j", "1", "--subfolders", "-o", tmp / "out", tmp / "doc.pdf"},
                                  &engine);
        }
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(engine.opens, 0) << "the engine runs in the worker, not here";
        const std::map<std::string, std::string> probes = ReadProbes(tmp / "out/doc/probes.txt");
        ASSERT_FALSE(probes.empty()) << "the worker wrote no probes: " << run.err;
        for (const EscapeProbe& row : EscapeProbes()) {
            SCOPED_TRACE(row.probe);
            const bool bOffered = row.bLandlock ? offered.landlockAbi > 0 : offered.bSeccomp;
            if (bOffered) {
                EXPECT_EQ(probes.at(row.probe), row.refused);
            } else {
                // A kernel without it: the run says so, and goes on.
                EXPECT_EQ(probes.at(row.probe), "ok");
                EXPECT_NE(run.err.find(row.bLandlock ? "no Landlock" : "seccomp"),
                          std::string::npos)
                    << run.err;
            }
        }
        EXPECT_EQ(probes.at("thread"), "ok");
        EXPECT_EQ(probes.at("no-new-privs"), "1");
        if (offered.bSeccomp) {
            EXPECT_EQ(probes.at("seccomp-mode"), "2");
        }
        EXPECT_FALSE(std::filesystem::exists(tmp / "outside.txt") && offered.landlockAbi > 0);
        EXPECT_TRUE(std::filesystem::exists(tmp / "out/doc/doc-000.ppm")) << run.err;
        EXPECT_EQ(run.err.find("sandbox"), std::string::npos) << run.err;
    }
}

// The sandbox changes no byte of what an export writes, in every output form we have.
TEST(WorkerSandbox, ExportsWriteTheSameBytesWithAndWithoutIt) {
    const std::vector<std::vector<std::string>> forms = {
        {}, {"--png"}, {"--subfolders", "--native"}, {"-j", "4"}};
    for (const std::vector<std::string>& form : forms) {
        TempDir tmp;
        WriteImagesPdf(tmp / "a.pdf");
        WriteImagesPdf(tmp / "b.pdf");
        std::map<std::string, std::string> trees[2];
        for (const bool bSandbox : {true, false}) {
            const std::string out = tmp / (bSandbox ? "with" : "without");
            std::vector<std::string> args = form;
            if (!bSandbox)
                args.push_back("--no-sandbox");
            for (const std::string& input : {tmp / "a.pdf", tmp / "b.pdf", std::string("-o"), out})
                args.push_back(input);
            const InProcessRun run = RunToolInProcess(args);
            ASSERT_EQ(run.status, 0) << run.err;
            trees[bSandbox] = FileTree(out);
        }
        EXPECT_EQ(trees[1].size(), 6u);
        EXPECT_EQ(trees[0], trees[1]) << "form " << (form.empty() ? "default" : form[0]);
    }
}

// require runs where the kernel offers both parts and refuses to start elsewhere; an unknown
// mode is bad usage.
TEST(WorkerSandbox, RequireRefusesToRunWithoutOne) {
    TempDir tmp;
    WriteImagesPdf(tmp / "a.pdf");
    const SandboxState offered = ProbeSandbox();
    const InProcessRun run = RunToolInProcess({"--sandbox=require", "-o", tmp / "out", tmp / "a.pdf"});
    if (offered.landlockAbi > 0 && offered.bSeccomp) {
        EXPECT_EQ(run.status, 0) << run.err;
    } else {
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("--sandbox=require: this kernel offers no"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(tmp / "out"));
    }
    EXPECT_EQ(RunToolInProcess({"--sandbox=maybe", tmp / "a.pdf"}).status, 2);
    EXPECT_EQ(DescribeSandbox(offered), WorkerSandboxDescription());
    EXPECT_EQ(WorkerSandboxDescription(SandboxMode::Off), "off");
}

} // namespace

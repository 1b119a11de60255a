#pragma once
// The encoding that carries image records and outcomes from a worker process to the coordinator.
#include "ExportOptions.h"
#include "ExportOutcome.h"

#include <string>

// One image record as bytes (CBOR, as in EncodeOutcome), and back; DecodeRecord is false on
// malformed bytes, a missing field or an unknown image kind.
std::string EncodeRecord(const ImageRecord& record);
bool DecodeRecord(const std::string& bytes, ImageRecord& record);

// The whole outcome as bytes (CBOR maps of named fields, file names kept byte for byte), and
// back; DecodeOutcome is false on malformed bytes, a missing field, an unknown failure or image
// kind, or a page drawn with errors outside 1..pageCount.
std::string EncodeOutcome(const ExportOutcome& outcome);
bool DecodeOutcome(const std::string& bytes, ExportOutcome& outcome);

// One document for a worker program, which knows nothing of the coordinator's plan: where it
// reads and writes, and the export options that change what it writes.
struct WorkerJob {
    std::string input;
    std::string root;
    std::string fenceFolder; // ExportOptions::fenceFolder
    std::vector<PageRange> pages;
    std::string password; // never printed or stored; the pipe is the worker's alone
    double timeLimitSeconds = 0;
    OutputFormat format;
    bool bUniqueImages = false;
    bool bRescue = true;
};

// A worker job as bytes (CBOR), and back; DecodeWorkerJob is false on malformed bytes or a
// missing field.
std::string EncodeWorkerJob(const WorkerJob& job);
bool DecodeWorkerJob(const std::string& bytes, WorkerJob& job);

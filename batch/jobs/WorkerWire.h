#pragma once
// The encoding that carries image records and outcomes from a worker process to the coordinator.
#include "ExportOutcome.h"
#include "JobOptions.h"

#include <string>

// One image record as bytes (CBOR, as in EncodeOutcome), and back; DecodeRecord is false on
// malformed bytes, a missing field, an unknown image kind or skip reason, or a placement that is
// not finite (a box out of order, a resolution below 0, a list of another length).
std::string EncodeRecord(const ImageRecord& record);
bool DecodeRecord(const std::string& bytes, ImageRecord& record);

// The whole outcome as bytes (CBOR maps of named fields, file names kept byte for byte), and
// back; DecodeOutcome is false on malformed bytes, a missing field, an unknown failure, a record
// DecodeRecord refuses, or a page drawn with errors outside 1..pageCount.
std::string EncodeOutcome(const ExportOutcome& outcome);
bool DecodeOutcome(const std::string& bytes, ExportOutcome& outcome);

// One document for a worker program, which knows nothing of the coordinator's plan: where it
// reads and writes, and the job's options that its export reads (ExportOne); the others keep
// their defaults on the way. The password is never printed or stored: the pipe is the
// worker's alone.
struct WorkerJob {
    std::string input;
    std::string root;
    JobOptions options;
};

// A worker job as bytes (CBOR), and back; DecodeWorkerJob is false on malformed bytes or a
// missing field.
std::string EncodeWorkerJob(const WorkerJob& job);
bool DecodeWorkerJob(const std::string& bytes, WorkerJob& job);

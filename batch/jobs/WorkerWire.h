#pragma once
// The encoding that carries image records and outcomes from a worker process to the coordinator.
#include "ExportOutcome.h"

#include <string>

// One image record as bytes (CBOR, as in EncodeOutcome), and back; DecodeRecord is false on
// malformed bytes, a missing field or an unknown image kind.
std::string EncodeRecord(const ImageRecord& record);
bool DecodeRecord(const std::string& bytes, ImageRecord& record);

// The whole outcome as bytes (CBOR maps of named fields, file names kept byte for byte), and
// back; DecodeOutcome is false on malformed bytes, a missing field or an unknown image kind.
std::string EncodeOutcome(const ExportOutcome& outcome);
bool DecodeOutcome(const std::string& bytes, ExportOutcome& outcome);

#pragma once
// The share of a sharded run (--shard K/N or auto/N): its index from a scheduler's environment,
// and the record of the list it is a share of, which its report's summary carries so that
// --merge can tell shares of one list from those of another. Pure: reads no file.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The environment variables that give K for --shard auto/N, in the order they are read:
// a Slurm job array's task index, then a Kubernetes Indexed Job's completion index.
extern const char* const kShardIndexVariables[2];

// K for --shard auto/count from the environment (lookup: getenv or a stand-in; null for unset).
// The first variable of kShardIndexVariables that is set counts; when both are set they must
// agree. False with one line naming the variables in error when neither is set, or when the
// value is not a whole number from 0 to count-1.
bool ResolveAutoShard(int count, const std::function<const char*(const char*)>& lookup, int& index,
                      std::string& error);

// What a sharded run's summary records: "shard": {"index", "count", "list_documents",
// "list_sha256"}.
struct ShardRecord {
    int index = 0;
    int count = 0;
    size_t listDocuments = 0;
    std::string listSha256; // see ListSha256
};

// The SHA-256 of the collected list, as 64 lower-case hex digits: over each input in list order,
// its exact bytes (those a report line's "input" or "input_bytes" gives) followed by one NUL.
std::string ListSha256(const std::vector<std::string>& inputs);

// Records of a job file held in memory, read as the job file's record source.
#pragma once
#include <stdint.h>
#include <map>
#include <vector>
#include "jobfile/job_format.h"

class MapRecordSource : public JobRecordSource {
public:
    std::map<int32_t, std::vector<uint8_t>> records;
    bool Read(int32_t key, std::vector<uint8_t>* out) const override
    {
        auto it = records.find(key);
        if (it == records.end() || it->second.empty())
            return false;
        *out = it->second;
        return true;
    }
};

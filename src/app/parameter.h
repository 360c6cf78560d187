// Values handed from one scene to the next.
#pragma once

#include <map>
#include <string>

class Parameter {
public:
    virtual ~Parameter() = default;

    void set(const std::string& key, int value) { values[key] = value; }
    // -1 when the key was never set.
    int get(const std::string& key) const {
        const auto it = values.find(key);
        return it == values.end() ? -1 : it->second;
    }

    std::map<std::string, int> values;
};

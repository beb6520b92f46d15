#ifndef KIDNEY_FINDER_CONTEXT_H
#define KIDNEY_FINDER_CONTEXT_H

#include <cstdint>
#include <memory>
#include <string>

// Names one run of an algorithm (a criterion's text, or a fixed name such as
// "Pairwise seeder") and carries the maximum cycle size it runs with.
class FinderContext {
public:
    explicit FinderContext(std::string name, int32_t maxCycleSize = 0)
        : name_(std::move(name)), maxCycleSize_(maxCycleSize) {}
    virtual ~FinderContext() = default;
    FinderContext(const FinderContext&) = delete;
    FinderContext& operator=(const FinderContext&) = delete;

    static std::shared_ptr<FinderContext> Create(const std::string& name, int32_t maxCycleSize);

    virtual void SetName(const std::string& name) { name_ = name; }
    virtual std::string Name() const { return name_; }
    int32_t MaxCycleSize() const { return maxCycleSize_; }

private:
    std::string name_;
    int32_t maxCycleSize_;
};

#endif

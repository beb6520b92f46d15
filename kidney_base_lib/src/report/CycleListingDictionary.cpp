#include "report/CycleListingDictionary.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <cstdint>
#include <exception>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <ctemplate/template_cache.h>
#include <sys/resource.h>
#include <unistd.h>

#include "cycles/AllCyclesList.h"
#include "cycles/CycleEntry.h"
#include "frame/DisplayContext.h"
#include "report/AllCyclesTemplateModel.h"
#include "report/CompactDictionary.h"
#include "report/TemplateExpander.h"

namespace {

const ctemplate::StaticTemplateString kAllCycles = STS_INIT(kAllCycles, "ALL_CYCLES");

bool IsAllCycles(const ctemplate::TemplateString& name) { return name == ctemplate::TemplateString(kAllCycles); }

// Measured on listings of a million entries and more: four threads render
// about three times as fast as one; blocks of a thousand entries (some
// 400 KB of text) keep the threads' skipping cheap and the text held small.
constexpr int kMostThreads = 4;
constexpr int kDefaultBlockEntries = 1024;
// How many blocks a thread may finish before the writer has taken them.
constexpr long kBlocksAheadPerThread = 2;

// The address space a new thread takes before it allocates anything: the C
// library reserves 128 MB for its own allocation arena, and 8 MB of stack.
// Under a cap on the address space that leaves no room for them, the thread
// still runs, but each of its allocations becomes a system call of its own
// and the listing crawls instead of failing.
constexpr std::uint64_t kThreadAddressSpace = std::uint64_t{136} << 20;

// Whether the process's address space has room for that many more threads.
bool RoomForThreads(int threads) {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    if (!(statm >> pages)) return true;
    const std::uint64_t used = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    return used + static_cast<std::uint64_t>(threads) * kThreadAddressSpace < limit.rlim_cur;
}

std::atomic<int> renderingThreads{0};
std::atomic<int> renderingBlockEntries{kDefaultBlockEntries};
std::atomic<CycleListingDictionary::FaultHook> faultHook{nullptr};

void AtStep(CycleListingDictionary::Step step, int thread) {
    if (const auto hook = faultHook.load(std::memory_order_relaxed)) hook(step, thread);
}

}  // namespace

// What the threads of one expansion share: the blocks done and not yet
// written, the next block to write, the threads still expanding, and the
// order to stop (an error anywhere).
class CycleListingDictionary::Relay {
public:
    Relay(int threads, long ahead) : running_(threads), ahead_(ahead) {}

    // Waits until the block may be rendered without holding too much text;
    // false when the expansion is to stop.
    bool MayRender(long block) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return Stopped() || block < next_ + ahead_; });
        return !Stopped();
    }

    void Done(long block, std::string text) {
        std::lock_guard<std::mutex> lock(mutex_);
        done_.emplace(block, std::move(text));
        changed_.notify_all();
    }

    void Finished() {
        std::lock_guard<std::mutex> lock(mutex_);
        --running_;
        changed_.notify_all();
    }

    void Stop() {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

    // Read on every instance: no lock (it is set under the lock, so no
    // waiter misses it).
    bool Stopped() const { return stopped_.load(std::memory_order_relaxed); }

    // Writes the blocks in order as they are done, until every thread has
    // finished and no block is left (or the expansion stops).
    void WriteTo(ctemplate::ExpandEmitter& emitter) {
        for (long block = 0;; ++block) {
            std::string text;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return Stopped() || running_ == 0 || done_.count(block) > 0; });
                const auto found = done_.find(block);
                if (Stopped() || found == done_.end()) {
                    return;
                }
                text = std::move(found->second);
                done_.erase(found);
                next_ = block + 1;
                changed_.notify_all();
            }
            AtStep(Step::Write, -1);
            emitter.Emit(text.data(), text.size());
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<long, std::string> done_;
    long next_ = 0;
    int running_;
    std::atomic<bool> stopped_{false};
    const long ahead_;
};

// One thread's share of the listing and the emitter of its expansion.
// Instance s (counted over every ALL_CYCLES section the template expands)
// lies in block s / blockEntries, and every text emitted from the start of
// instance s to the start of the next belongs to that block (text before the
// first instance to block 0): the thread keeps the text of the blocks it
// owns, every `threads`-th from its own number.  Alone (no relay) it owns
// every block and emits straight into the caller's emitter.
//
// Nothing a part does throws: its failures (an entry that cannot be filled,
// text that cannot be kept, a block that cannot be handed) are kept, stop the
// other threads and end the listing, and Expand raises them at the end.  An
// exception thrown through the template library would leave its own state
// behind (an iterator, a template checked out of its cache).
class CycleListingDictionary::Part : public ctemplate::ExpandEmitter {
public:
    // Alone.
    explicit Part(ctemplate::ExpandEmitter& out) : out_(&out) {}
    Part(int number, int threads, long blockEntries, Relay& relay)
        : number_(number), threads_(threads), blockEntries_(blockEntries), relay_(&relay) {}

    bool Owns(long block) const { return block % threads_ == number_; }
    int Number() const { return number_; }

    // Whether further instances are to be given.
    bool Open() const { return !failure_ && !stopped_ && !(relay_ && relay_->Stopped()); }

    // Called as instance s begins; answers whether to fill it.
    bool Begin() {
        ++serial_;
        const long block = serial_ / blockEntries_;
        if (block != block_) {
            Hand();
            block_ = block;
            if (relay_ && Owns(block_) && !relay_->MayRender(block_)) {
                stopped_ = true;
            }
        }
        return Owns(block_) && !stopped_;
    }

    // Hands the block's text to the writer once the expansion is over.
    void Finish() { Hand(); }

    void Fail(std::exception_ptr failure) {
        if (!failure_) {
            failure_ = failure;
            failedAt_ = serial_;
        }
        if (relay_) relay_->Stop();
    }
    std::exception_ptr Failure() const { return failure_; }
    // The instance whose filling failed (-1: before the first).
    long FailedAt() const { return failedAt_; }

    void Emit(char c) override { Emit(&c, 1); }
    void Emit(const std::string& s) override { Emit(s.data(), s.size()); }
    void Emit(const char* s) override { Emit(s, std::strlen(s)); }
    void Emit(const char* s, size_t length) override {
        if (out_) {
            Keep([&] { out_->Emit(s, length); });
        } else if (Owns(block_) && Open()) {
            Keep([&] {
                AtStep(Step::Keep, number_);
                text_.append(s, length);
            });
        }
    }

private:
    void Hand() {
        if (relay_ && Owns(block_) && !stopped_ && !failure_) {
            Keep([&] {
                AtStep(Step::Hand, number_);
                relay_->Done(block_, std::move(text_));
            });
            text_ = std::string();
        }
    }

    // Runs a step; a failure is kept, not thrown.
    template <typename Action>
    void Keep(Action action) {
        try {
            action();
        } catch (...) {
            Fail(std::current_exception());
        }
    }

    ctemplate::ExpandEmitter* out_ = nullptr;
    int number_ = 0;
    int threads_ = 1;
    long blockEntries_ = 1;
    Relay* relay_ = nullptr;
    long serial_ = -1;
    long block_ = 0;
    bool stopped_ = false;
    std::string text_;
    std::exception_ptr failure_;
    long failedAt_ = -1;
};

// A section nobody filled.
class CycleListingDictionary::NoEntries : public ctemplate::TemplateDictionaryInterface::Iterator {
public:
    bool HasNext() const override { return false; }
    const ctemplate::TemplateDictionaryInterface& Next() override { std::terminate(); }
};

// Walks the list by size and position; the instance handed out is filled
// again when the next one is asked for, by which time the library has read
// it.  An instance the part does not own stays empty.
class CycleListingDictionary::Entries : public ctemplate::TemplateDictionaryInterface::Iterator {
public:
    Entries(const CycleListingDictionary& owner, Part& part)
        : owner_(owner), part_(part), model_(owner.displayContext_), size_(owner.cycles_->CyclesBySize().begin()) {}

    bool HasNext() const override { return part_.Open() && given_ < owner_.count_; }

    const ctemplate::TemplateDictionaryInterface& Next() override {
        try {
            current_.Clear();
            while (position_ >= size_->second->size()) {
                ++size_;
                position_ = 0;
            }
            if (part_.Begin()) {
                AtStep(Step::Fill, part_.Number());
                model_.FillSection(*(*size_->second)[position_], owner_.fullCycleInfo_, &current_);
            }
        } catch (...) {
            part_.Fail(std::current_exception());
        }
        ++position_;
        ++given_;
        return current_;
    }

private:
    const CycleListingDictionary& owner_;
    Part& part_;
    AllCyclesTemplateModel model_;
    std::map<int32_t, std::shared_ptr<CycleList>>::const_iterator size_;
    std::size_t position_ = 0;
    int given_ = 0;
    CompactDictionary current_;
};

CycleListingDictionary::CycleListingDictionary(std::shared_ptr<const AllCyclesList> cycles,
                                               std::shared_ptr<DisplayContext> displayContext)
    : ctemplate::TemplateDictionary("cycles"), cycles_(std::move(cycles)), displayContext_(std::move(displayContext)) {
    // A total set below the entries held lists only that many; one above
    // lists what there is.
    std::size_t held = 0;
    for (const auto& bySize : cycles_->CyclesBySize()) {
        held += bySize.second->size();
    }
    const int total = cycles_->TotalNumberOfCycles();
    count_ = total <= 0 ? 0 : static_cast<std::size_t>(total) < held ? total : static_cast<int>(held);
    if (count_ > 0) {
        fullCycleInfo_ = displayContext_->FullCycleInfoTemplate();
        TemplateExpander::Check(fullCycleInfo_);
    }
}

CycleListingDictionary::CycleListingDictionary(const CycleListingDictionary& whole, Part& part)
    : ctemplate::TemplateDictionary("cycles"),
      cycles_(whole.cycles_),
      displayContext_(whole.displayContext_),
      fullCycleInfo_(whole.fullCycleInfo_),
      count_(whole.count_),
      part_(&part) {}

CycleListingDictionary::~CycleListingDictionary() = default;

void CycleListingDictionary::SetRendering(int threads, int blockEntries) {
    renderingThreads = std::max(0, threads);
    renderingBlockEntries = std::max(1, blockEntries);
}

void CycleListingDictionary::SetFaultHook(FaultHook hook) { faultHook = hook; }

void CycleListingDictionary::ExpandPart(const std::string& templateFile, Part& part,
                                        ctemplate::TemplateCache* cache) const {
    const CycleListingDictionary bound(*this, part);
    TemplateExpander::ExpandInto(templateFile, bound, part, cache);
    part.Finish();
}

void CycleListingDictionary::Expand(const std::string& templateFile, ctemplate::ExpandEmitter& emitter) const {
    const long blockEntries = renderingBlockEntries;
    int threads = renderingThreads;
    if (threads == 0) {
        threads = std::min<int>(kMostThreads, static_cast<int>(std::thread::hardware_concurrency()));
    }
    threads = static_cast<int>(std::min<long>(threads, (count_ + blockEntries - 1) / blockEntries));
    if (threads <= 1 || !RoomForThreads(threads)) {
        Part alone(emitter);
        ExpandPart(templateFile, alone);
        if (alone.Failure()) std::rethrow_exception(alone.Failure());
        return;
    }

    Relay relay(threads, kBlocksAheadPerThread * threads);
    std::vector<Part> parts;
    parts.reserve(threads);
    for (int number = 0; number < threads; ++number) {
        parts.emplace_back(number, threads, blockEntries, relay);
    }
    // Room for every thread and cache first: a thread once started is always
    // kept, so that it is joined.
    std::vector<std::thread> running;
    running.reserve(threads);
    std::vector<std::unique_ptr<ctemplate::TemplateCache>> caches;
    caches.reserve(threads);
    std::exception_ptr failure;
    try {
        for (Part& part : parts) {
            caches.emplace_back(ctemplate::mutable_default_template_cache()->Clone());
            AtStep(Step::Start, part.Number());
            running.emplace_back([this, &templateFile, &part, &relay, cache = caches.back().get()] {
                try {
                    ExpandPart(templateFile, part, cache);
                } catch (...) {
                    part.Fail(std::current_exception());
                }
                relay.Finished();
            });
        }
        relay.WriteTo(emitter);
    } catch (...) {
        failure = std::current_exception();
    }
    // Threads that never started count as finished; the others stop.
    for (std::size_t never = running.size(); never < parts.size(); ++never) relay.Finished();
    if (failure) relay.Stop();
    for (auto& thread : running) thread.join();
    if (failure) std::rethrow_exception(failure);
    // The error met first in the listing's order.
    const Part* first = nullptr;
    for (const Part& part : parts) {
        if (part.Failure() && (!first || part.FailedAt() < first->FailedAt())) first = &part;
    }
    if (first) std::rethrow_exception(first->Failure());
}

bool CycleListingDictionary::IsHiddenSection(const ctemplate::TemplateString& name) const {
    return !part_ || !IsAllCycles(name) || count_ == 0;
}

bool CycleListingDictionary::IsUnhiddenSection(const ctemplate::TemplateString& name) const {
    return !IsHiddenSection(name);
}

ctemplate::TemplateDictionaryInterface::Iterator* CycleListingDictionary::CreateSectionIterator(
    const ctemplate::TemplateString& name) const {
    if (IsHiddenSection(name)) {
        return new NoEntries();
    }
    try {
        return new Entries(*this, *part_);
    } catch (...) {
        part_->Fail(std::current_exception());
        return new NoEntries();
    }
}

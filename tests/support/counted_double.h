// The reference count of every test double: it starts at 1 (the test's own
// reference) and never destroys the double, which the test owns (often on its
// stack) so that it can read the count after the code under test is done.
// Every AddRef and Release is counted; a Release with no reference left fails
// the running test, instead of crashing it, and leaves the count at 0. With a
// log set, each Release adds the double's entry to it, so that a test sees
// the order in which several doubles were released.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "appdetail/base_types.h"

namespace testing_support {

template <class Interface>
class CountedDouble : public Interface {
public:
    ULONG APPDETAIL_CALL AddRef() override {
        ++addRefs_;
        OnAddRef();
        return static_cast<ULONG>(++refs_);
    }
    ULONG APPDETAIL_CALL Release() override {
        ++releases_;
        if (log_ != nullptr) log_->push_back(logEntry_);
        if (refs_ <= 0) {
            OnReleasedTooOften();
            return 0;
        }
        if (--refs_ == 0) OnLastRelease();
        return static_cast<ULONG>(refs_);
    }

    int refs() const { return refs_; }
    int addRefs() const { return addRefs_; }
    int releases() const { return releases_; }
    // Each Release from now on adds `entry` to `log` (null: no log).
    void SetReleaseLog(std::vector<std::string>* log, std::string entry) {
        log_ = log;
        logEntry_ = std::move(entry);
    }

protected:
    // `what` names the double in the failure of a Release too many.
    explicit CountedDouble(std::string what) : what_(std::move(what)) {}
    ~CountedDouble() = default;

    virtual void OnAddRef() {}
    virtual void OnLastRelease() {}
    virtual void OnReleasedTooOften() { ADD_FAILURE() << what_ << " released below zero"; }

private:
    std::string what_;
    int refs_ = 1;
    int addRefs_ = 0;
    int releases_ = 0;
    std::vector<std::string>* log_ = nullptr;
    std::string logEntry_;
};

}  // namespace testing_support

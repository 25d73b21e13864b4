// Reading records through the interfaces, against hand-made objects that
// count their references and can misbehave: the two-call text protocol, the
// walk of a collection, and every reference handed over given back.
#include "query/record_reading.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "appdetail/hostkit/text.h"
#include "cli/errors.h"
#include "support/counted_double.h"

namespace {

using appdetail::host::ApplicationValues;
using appdetail::host::StreamApplications;
using appdetail::host::RuntimeFailure;
using appdetail::hostkit::ToUtf16;
using appdetail::hostkit::WideText;

// Every record of a walk, as the program's query reads them.
std::vector<ApplicationValues> ReadAll(IRecordCollection* collection, bool withPackages) {
    std::vector<ApplicationValues> records;
    StreamApplications(
        collection, withPackages, [](uint32_t) {}, [&](const ApplicationValues& record) { records.push_back(record); });
    return records;
}

// A record with a name and an ID; every other value absent. `nameAnswer`,
// when set, is what GetName answers instead; `growName` makes the name one
// unit longer after the length query, as a record must never do;
// `nameWritten`, when set, makes the copy write only that many units of the
// name and its terminator where the length said, leaving the units between
// unwritten, or (`terminated` false) no terminator at all.
class FakeRecord final : public testing_support::CountedDouble<IApplicationDetail> {
public:
    FakeRecord() : CountedDouble("record") {}

    WideText name = ToUtf16("Zo\xC3\xAB");
    HRESULT nameAnswer = S_OK;
    bool growName = false;
    std::optional<size_t> nameWritten;
    bool terminated = true;
    bool answersDetail = true;

    HRESULT APPDETAIL_CALL QueryInterface(REFIID iid, void** out) noexcept override {
        const bool known = appdetail::SameGuid(iid, IID_IUnknown) ||
                           (answersDetail && appdetail::SameGuid(iid, IID_IApplicationDetail));
        if (!known) return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IApplicationDetail*>(this);
        return S_OK;
    }
    HRESULT APPDETAIL_CALL GetApplicationID(int32_t* id) noexcept override {
        *id = 42;
        return S_OK;
    }
    HRESULT APPDETAIL_CALL GetName(wchar16* buffer, uint32_t capacity, uint32_t* length) noexcept override {
        if (nameAnswer != S_OK) return nameAnswer;
        if (buffer == nullptr) {
            *length = static_cast<uint32_t>(name.size());
            if (growName) name += AD_TEXT("!");
            return S_OK;
        }
        if (name.size() + 1 > capacity) {
            *length = static_cast<uint32_t>(name.size());
            return S_FALSE;
        }
        if (nameWritten) {
            std::copy(name.c_str(), name.c_str() + *nameWritten, buffer);
            if (terminated) buffer[name.size()] = 0;
            return S_OK;
        }
        std::copy(name.c_str(), name.c_str() + name.size() + 1, buffer);
        return S_OK;
    }
    HRESULT APPDETAIL_CALL GetCompany(wchar16*, uint32_t, uint32_t*) noexcept override { return E_FAIL; }
    HRESULT APPDETAIL_CALL GetVersion(wchar16*, uint32_t, uint32_t*) noexcept override { return E_FAIL; }
    HRESULT APPDETAIL_CALL GetIconURL(wchar16*, uint32_t, uint32_t*) noexcept override { return E_FAIL; }
    HRESULT APPDETAIL_CALL GetReleaseDate(double*) noexcept override { return E_FAIL; }
    HRESULT APPDETAIL_CALL GetOrderIndex(int32_t*) noexcept override { return E_FAIL; }
    HRESULT APPDETAIL_CALL GetDescription(wchar16*, uint32_t, uint32_t*) noexcept override { return E_FAIL; }
    HRESULT APPDETAIL_CALL GetPriceUnit(wchar16*, uint32_t, uint32_t*) noexcept override { return E_FAIL; }
    HRESULT APPDETAIL_CALL GetPrice(double*) noexcept override { return E_FAIL; }
    HRESULT APPDETAIL_CALL GetDetailURL(wchar16*, uint32_t, uint32_t*) noexcept override { return E_FAIL; }
    HRESULT APPDETAIL_CALL GetPackages(IRecordCollection**) noexcept override { return E_FAIL; }
};

// Hands out its items as the contract says, but may announce a wrong count.
class FakeCollection final : public testing_support::CountedDouble<IRecordCollection> {
public:
    FakeCollection() : CountedDouble("collection") {}

    std::vector<IUnknown*> items;
    int32_t countDelta = 0;

    HRESULT APPDETAIL_CALL QueryInterface(REFIID, void**) noexcept override { return E_NOINTERFACE; }
    HRESULT APPDETAIL_CALL GetCount(uint32_t* count) noexcept override {
        *count = static_cast<uint32_t>(static_cast<int32_t>(items.size()) + countDelta);
        return S_OK;
    }
    HRESULT APPDETAIL_CALL First(IUnknown** item) noexcept override {
        cursor_ = 0;
        return Next(item);
    }
    HRESULT APPDETAIL_CALL Next(IUnknown** item) noexcept override {
        if (cursor_ >= items.size()) {
            *item = nullptr;
            return S_FALSE;
        }
        return items[cursor_++]->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(item));
    }

private:
    size_t cursor_ = 0;
};

class RecordReading : public ::testing::Test {
protected:
    void TearDown() override {
        for (const FakeRecord& record : records_) EXPECT_EQ(record.refs(), 1) << "every reference given back";
        EXPECT_EQ(collection_.refs(), 1);
    }
    void Hold(size_t count) {
        records_.resize(count);
        for (FakeRecord& record : records_) collection_.items.push_back(&record);
    }
    // The message of the RuntimeFailure that reading throws, or "".
    std::string Failure() {
        try {
            ReadAll(&collection_, false);
        } catch (const RuntimeFailure& e) {
            return e.what();
        }
        return "";
    }

    std::vector<FakeRecord> records_;
    FakeCollection collection_;
};

TEST_F(RecordReading, ReadsTextsWithTheTwoCallProtocol) {
    Hold(2);
    // Only the second record lacks its name, which shows that one absent value neither stops the
    // walk nor affects the other record.
    records_[1].nameAnswer = E_FAIL;
    const std::vector<ApplicationValues> values = ReadAll(&collection_, false);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].applicationId, 42);
    EXPECT_EQ(values[0].name, std::optional<std::string>("Zo\xC3\xAB"));
    EXPECT_EQ(values[0].company, std::nullopt);
    EXPECT_EQ(values[0].price, std::nullopt);
    EXPECT_EQ(values[1].name, std::nullopt) << "E_FAIL: the value is absent";
    EXPECT_FALSE(values[0].packagesAsked);
}

TEST_F(RecordReading, EmptyTextIsPresent) {
    Hold(1);
    // The length query answers 0, yet the second call still needs room for the terminator. An
    // empty text must not be confused with an absent one.
    records_[0].name.clear();
    EXPECT_EQ(ReadAll(&collection_, false).at(0).name, std::optional<std::string>(""));
}

// The records of a walk are read through one room, which grows and is
// reused: each text is its own, whatever came before it.
TEST_F(RecordReading, EachTextOfAWalkIsItsOwn) {
    const char* const names[] = {"abc", "a name longer than the room the first one needed, and then some",
                                 "",    "Gr\xC3\xBC\xC3\x9F\x65",
                                 "x",   "\xE2\x82\xAC and more text after it"};
    Hold(std::size(names));
    for (size_t i = 0; i < std::size(names); ++i) records_[i].name = ToUtf16(names[i]);
    const std::vector<ApplicationValues> values = ReadAll(&collection_, false);
    ASSERT_EQ(values.size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(values[i].name, std::optional<std::string>(names[i]));
}

// A copy that leaves units unwritten before the terminator the length
// announced reads them as 0, never as the units of the text read before it;
// one without that terminator is a fault.
TEST_F(RecordReading, UnitsACopyLeavesUnwrittenAreNeverAnEarlierTexts) {
    Hold(2);
    records_[0].name = ToUtf16("a long name read first, into the same room");
    records_[1].name = ToUtf16("ab-which-is-not-written");
    records_[1].nameWritten = 2;
    const std::vector<ApplicationValues> values = ReadAll(&collection_, false);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[1].name, std::optional<std::string>(std::string("ab") + std::string(21, '\0')));

    records_[1].terminated = false;
    EXPECT_EQ(Failure(), "GetName answered E_FAIL (0x80004005)");
}

TEST_F(RecordReading, FaultsOfTheModuleAreFailuresNamingTheCall) {
    Hold(1);
    // Unlike E_FAIL, this answer is no way to say that a value is absent, so reading stops with an
    // error.
    records_[0].nameAnswer = E_POINTER;
    EXPECT_EQ(Failure(), "GetName answered E_POINTER (0x80004003)");
    // Put back so that the length query succeeds and the second call is the one that fails.
    records_[0].nameAnswer = S_OK;
    records_[0].growName = true;
    EXPECT_EQ(Failure(), "GetName answered S_FALSE (0x00000001)") << "a text that changed between the two calls";
}

TEST_F(RecordReading, TheWalkMustMatchTheCountAndTheInterface) {
    Hold(2);
    collection_.countDelta = 1;
    EXPECT_EQ(Failure(), "a collection counted 3 items but handed out 2");
    // The count must be right again, so that the failure below can come only from the interface.
    collection_.countDelta = 0;
    // The first record is read in full before the second is refused, so TearDown also checks the
    // references of a walk that stopped halfway.
    records_[1].answersDetail = false;
    EXPECT_EQ(Failure(), "a collection item does not answer IApplicationDetail");
}

}  // namespace

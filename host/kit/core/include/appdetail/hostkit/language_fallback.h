// A query over a list of languages, host side: the module matches a
// language exactly, so a host that wants "de-AT, else de, else en-US" asks
// it once per language. The first language is asked for every ID, exactly
// as a plain query asks; each later language only for the records that
// still lack a localized text (a field of kApplicationFields marked
// localized: Name, Company, Description), and only for those IDs. A text a
// later language gives fills the record's absent text, and the record
// keeps which language it came from.
//
// The first answer is the module's own: its collection, its result, its
// request GUID and the report it posted are those of a plain query in the
// first language, byte for byte. Each later query posts its own report
// under its own GUID (to whichever sink the host has set when it runs: the
// `asking` callback may set another); a host keeps those apart from the
// first, which is the one that says what the catalogue lacks in the
// language asked.
//
// Like every C++ helper of the kit this may throw std::bad_alloc; nothing
// is thrown across an interface, and every reference taken is given back.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "appdetail/hostkit/record_reader.h"
#include "appdetail/hostkit/text.h"
#include "appdetail/interfaces.h"
#include "appdetail/ref_ptr.h"

namespace appdetail::hostkit {

// A text of a record that came from a later language: the field's name
// (as kApplicationFields names it) and the index of the language in the
// list (1 or more).
struct TextOrigin {
    const char* field;
    size_t language;
};

// One query of the chain, as the module answered it.
struct LanguageAnswer {
    WideText language;
    std::vector<int32_t> ids;  // the IDs asked in this language, in order
    HRESULT result = S_OK;
    GUID requestId = {};
    uint32_t records = 0;   // in its collection
    size_t textsTaken = 0;  // absent texts of the first answer it filled
};

template <class Text>
struct FallbackCallbacks {
    // Before the query in languages[language], with the IDs it asks.
    std::function<void(size_t language, const std::vector<int32_t>& ids)> asking;
    // After it, with the module's answer (for a later language also each
    // of its records as read, in collection order, after the answer).
    std::function<void(size_t language, const LanguageAnswer& answer)> answered;
    std::function<void(size_t language, const ApplicationValuesOf<Text>& record)> read;
};

template <class Text>
class LanguageFallbackQuery {
public:
    // Asks `service` (configured: database, sink, table) for `ids` in
    // languages[0], reads that answer's records (their values, not their
    // packages) to find those lacking a localized text, and asks each
    // later language for the IDs of the records still lacking one, until
    // none lacks one or the list ends. Answers the first query's result: a
    // failure (negative) leaves no collection and asks no later language;
    // a later query that fails ends the chain (its answer says so). A
    // getter's fault, as the record reader defines it, is kept in `fault`.
    HRESULT Run(IApplicationDetailService* service, const std::vector<WideText>& languages,
                const std::vector<int32_t>& ids, const FallbackCallbacks<Text>& callbacks, ReadFault* fault);

    // The first language's collection, as the module handed it back (the
    // host walks it as after a plain query); null before Run or after a
    // failed first query.
    IRecordCollection* FirstCollection() const noexcept { return first_.get(); }
    // Every query made, the first one first.
    const std::vector<LanguageAnswer>& Answers() const noexcept { return answers_; }

    // Fills the absent localized texts of the first collection's record
    // number `index` (from 0, in collection order) from the later
    // languages, and appends to `origins` where each came from. A record
    // no later language completed is left as it is.
    void Complete(uint32_t index, ApplicationValuesOf<Text>* record, std::vector<TextOrigin>* origins) const;

private:
    struct Filled {
        ApplicationValuesOf<Text> texts;  // the localized texts taken, the rest empty
        std::vector<TextOrigin> origins;
    };
    struct Lacking {  // a record of the first answer that lacks a text
        uint32_t index;
        int32_t id;
    };

    void Ask(IApplicationDetailService* service, const WideText& language, LanguageAnswer* answer,
             RefPtr<IRecordCollection>* collection);

    RefPtr<IRecordCollection> first_;
    std::vector<LanguageAnswer> answers_;
    std::map<uint32_t, Filled> filled_;
};

// True when a localized text of `record` is absent.
template <class Text>
bool LacksLocalizedText(const ApplicationValuesOf<Text>& record);

}  // namespace appdetail::hostkit

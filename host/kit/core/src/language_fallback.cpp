#include "appdetail/hostkit/language_fallback.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "appdetail/hostkit/record_fields.h"

namespace appdetail::hostkit {
namespace {

DetailQueryRequest RequestIn(const WideText& language) {
    DetailQueryRequest request{};
    // The request holds at most 31 units and the terminator: a longer
    // language is the caller's to refuse, and is cut here rather than
    // written past the field.
    const size_t units = std::min(language.size(), sizeof(request.language) / sizeof(wchar16) - 1);
    std::copy(language.begin(), language.begin() + static_cast<std::ptrdiff_t>(units), request.language);
    return request;
}

}  // namespace

template <class Text>
bool LacksLocalizedText(const ApplicationValuesOf<Text>& record) {
    bool lacks = false;
    ForEachField(kApplicationFields<Text>, [&](const auto& field) {
        if (field.localized() && !(record.*field.member)) lacks = true;
    });
    return lacks;
}

template <class Text>
void LanguageFallbackQuery<Text>::Ask(IApplicationDetailService* service, const WideText& language,
                                      LanguageAnswer* answer, RefPtr<IRecordCollection>* collection) {
    answer->result = service->QueryApplicationDetails(RequestIn(language), answer->ids.data(),
                                                      static_cast<uint32_t>(answer->ids.size()), collection->put(),
                                                      &answer->requestId);
    if (FAILED(answer->result)) collection->reset();
    uint32_t count = 0;
    if (*collection && (*collection)->GetCount(&count) == S_OK) answer->records = count;
}

template <class Text>
HRESULT LanguageFallbackQuery<Text>::Run(IApplicationDetailService* service, const std::vector<WideText>& languages,
                                         const std::vector<int32_t>& ids, const FallbackCallbacks<Text>& callbacks,
                                         ReadFault* fault) {
    first_.reset();
    answers_.clear();
    filled_.clear();
    if (languages.empty()) return E_INVALIDARG;

    answers_.push_back({languages[0], ids});
    if (callbacks.asking) callbacks.asking(0, ids);
    Ask(service, languages[0], &answers_[0], &first_);
    if (callbacks.answered) callbacks.answered(0, answers_[0]);
    const HRESULT firstResult = answers_[0].result;
    if (FAILED(firstResult) || !first_) return firstResult;

    // The first answer's records that lack a text, read once for their
    // values (no packages: that would run statements).
    std::vector<Lacking> lacking;
    uint32_t index = 0;
    StreamApplications<Text>(
        first_.get(), false, fault, [](uint32_t) {},
        [&](ApplicationValuesOf<Text>&& record) {
            if (record.applicationId && LacksLocalizedText(record)) {
                lacking.push_back({index, *record.applicationId});
                filled_[index].texts = std::move(record);
            }
            ++index;
        });

    for (size_t language = 1; language < languages.size() && !lacking.empty(); ++language) {
        LanguageAnswer answer{languages[language], {}};
        answer.ids.reserve(lacking.size());
        for (const Lacking& record : lacking) answer.ids.push_back(record.id);
        if (callbacks.asking) callbacks.asking(language, answer.ids);
        RefPtr<IRecordCollection> collection;
        Ask(service, languages[language], &answer, &collection);
        answers_.push_back(answer);
        LanguageAnswer& kept = answers_.back();
        if (callbacks.answered) callbacks.answered(language, kept);
        if (FAILED(kept.result) || !collection) break;

        // Records come in the order of the IDs that have a row: each is
        // matched to the next lacking record with its ID, so that a record
        // the module could not make skips its place, never shifts the rest.
        std::vector<Lacking> still;
        size_t next = 0;
        StreamApplications<Text>(
            collection.get(), false, fault, [](uint32_t) {},
            [&](ApplicationValuesOf<Text>&& record) {
                if (callbacks.read) callbacks.read(language, record);
                if (!record.applicationId) return;
                size_t at = next;
                while (at < lacking.size() && lacking[at].id != *record.applicationId) ++at;
                if (at == lacking.size()) return;
                still.insert(still.end(), lacking.begin() + static_cast<std::ptrdiff_t>(next),
                             lacking.begin() + static_cast<std::ptrdiff_t>(at));
                next = at + 1;
                Filled& filled = filled_[lacking[at].index];
                ForEachField(kApplicationFields<Text>, [&](const auto& field) {
                    auto& mine = filled.texts.*field.member;
                    const auto& theirs = record.*field.member;
                    if (!field.localized() || mine || !theirs) return;
                    mine = theirs;
                    filled.origins.push_back({field.name, language});
                    ++kept.textsTaken;
                });
                if (LacksLocalizedText(filled.texts)) still.push_back(lacking[at]);
            });
        still.insert(still.end(), lacking.begin() + static_cast<std::ptrdiff_t>(next), lacking.end());
        lacking = std::move(still);
    }
    // Only what a later language gave is kept.
    for (auto it = filled_.begin(); it != filled_.end();)
        it = it->second.origins.empty() ? filled_.erase(it) : std::next(it);
    return firstResult;
}

template <class Text>
void LanguageFallbackQuery<Text>::Complete(uint32_t index, ApplicationValuesOf<Text>* record,
                                           std::vector<TextOrigin>* origins) const {
    const auto found = filled_.find(index);
    if (found == filled_.end()) return;
    const Filled& filled = found->second;
    for (const TextOrigin& origin : filled.origins) {
        ForEachField(kApplicationFields<Text>, [&](const auto& field) {
            // By content: a name's address may differ between the copies
            // of the field table that several translation units hold.
            if (std::strcmp(field.name, origin.field) != 0 || record->*field.member) return;
            record->*field.member = filled.texts.*field.member;
            origins->push_back(origin);
        });
    }
}

// The two text forms the kit offers.
template class LanguageFallbackQuery<WideText>;
template class LanguageFallbackQuery<std::string>;
template bool LacksLocalizedText<WideText>(const ApplicationValuesOf<WideText>&);
template bool LacksLocalizedText<std::string>(const ApplicationValuesOf<std::string>&);

}  // namespace appdetail::hostkit

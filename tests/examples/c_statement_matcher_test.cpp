// The C example's statement matcher (examples/c-consumer/statement_matcher.c)
// gives what the toolkit's recognizer gives, over one table of texts: every
// statement it matches the recognizer gives alike, and every statement the
// recognizer gives that the C host can hold (ASCII languages of at most 15
// characters) it matches.
#include <gtest/gtest.h>

#include <string>

#include "appdetail/hostkit/module_protocol.h"
#include "statement_matcher.h"
#include "support/statement_corpus.h"

namespace {

using namespace appdetail::hostkit;
using testing_support::Narrow;

MatchedKind KindOf(StatementKind kind) {
    switch (kind) {
        case StatementKind::DetailProbe: return kDetailProbe;
        case StatementKind::DetailRows: return kDetailRows;
        case StatementKind::LocalizedString: return kStringLookup;
        case StatementKind::PackageProbe: return kPackageProbe;
        case StatementKind::PackageRows: return kPackageRows;
    }
    return kNoStatement;
}

// The language as the C host holds it, or false when it cannot.
bool Holdable(const StatementLanguage& language, std::string* ascii) {
    if (language.length > kMatchedLanguageChars) return false;
    for (const wchar16 unit : language.view()) {
        if (unit >= 0x80) return false;
        *ascii += static_cast<char>(unit);
    }
    return true;
}

void ExpectSameAnswer(const WideText& text) {
    SCOPED_TRACE(Narrow(text));
    MatchedStatement matched;
    const MatchedKind kind = MatchStatement(text.c_str(), &matched);
    const auto recognized = RecognizeStatement(text);
    std::string language;
    if (!recognized || !Holdable(recognized->language, &language)) {
        EXPECT_EQ(kind, kNoStatement);
        return;
    }
    EXPECT_EQ(kind, KindOf(recognized->kind));
    EXPECT_EQ(matched.table, recognized->table);
    EXPECT_EQ(matched.id, recognized->id);
    EXPECT_EQ(std::string(matched.language), language);
}

TEST(CStatementMatcher, AnswersAsTheRecognizerOverEveryStatement) {
    size_t matched = 0;
    for (const ModuleStatement& statement : testing_support::EdgeStatements()) {
        const WideText text = StatementText(statement);
        ExpectSameAnswer(text);
        MatchedStatement out;
        matched += MatchStatement(text.c_str(), &out) != kNoStatement;
        // One unit more is no statement to either.
        ExpectSameAnswer(text + static_cast<wchar16>(' '));
    }
    EXPECT_GT(matched, 100u) << "the C matcher took next to none of the module's statements";
}

TEST(CStatementMatcher, RefusesWhatTheRecognizerRefuses) {
    for (const WideText& text : testing_support::NearMisses()) ExpectSameAnswer(text);
    MatchedStatement out;
    EXPECT_EQ(MatchStatement(nullptr, &out), kNoStatement);
}

}  // namespace

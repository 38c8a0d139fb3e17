#include "cli/ResultColumns.h"

namespace tarnwick::cli {

std::vector<std::string> SingleTaskResultColumns()
{
    std::vector<std::string> columns;
    for (const analysis::Field& field : analysis::TaskFields({})) columns.push_back(field.Key);
    columns.push_back("error");
    return columns;
}

std::vector<std::optional<std::string>> PrintedTexts(const std::vector<analysis::Field>& fields)
{
    std::vector<std::optional<std::string>> texts;
    texts.reserve(fields.size() + 1);
    for (const analysis::Field& field : fields) texts.push_back(analysis::PrintedText(field, '.'));
    return texts;
}

std::array<std::string, 7> BayesianTexts(const estimation::AbnormalityEstimate& e)
{
    CaseFigures figures;
    figures.Bayes = e;
    const auto texts = PrintedTexts(analysis::TaskFields(figures));
    std::array<std::string, 7> bayes;
    for (std::size_t i = 0; i < bayes.size(); ++i) bayes[i] = *texts[i];
    return bayes;
}

std::vector<std::optional<std::string>> ResultTexts(const CaseFigures& f, const std::string& error)
{
    std::vector<std::optional<std::string>> texts = PrintedTexts(analysis::TaskFields(f));
    if (error.empty()) texts.emplace_back(std::nullopt);
    else texts.emplace_back(error);
    return texts;
}

} // namespace tarnwick::cli

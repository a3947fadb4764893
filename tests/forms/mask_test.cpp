#include "forms/mask.h"

#include "support/printers.h"

#include <gtest/gtest.h>

namespace telvoran {
namespace {

const Mask types = Mask::list({{"S", "Simple"}, {"E", "Escala"}});

TEST(Mask, ShowsValuesThroughTheirPictures)
{
    const std::tuple<Mask, Value, QString> cases[] = {
        {productCodePicture, 1234567001002_dec, "1234567 001 002"},
        {productCodePicture, 1002_dec, "1 002"},
        {accountCodePicture, 123456789_dec, "1,2,34,56,789"},
        {accountCodePicture, 0_dec, "0"},
        {"9,999,999.99", -123456.785_dec, "-123,456.79"},
        {"99.99", -0.001_dec, "0.00"},
        {"999", 12345_dec, "12345"},
        {"99/99/99", Date(2026, 3, 1), "01/03/26"},
        {"99/99/9999", Date(), ""},
        {"99/99/99 99:99", DateTime{Date(2026, 3, 1), std::chrono::seconds(47'159)}, "01/03/26 13:05"},
        {Mask::text(8).capitals(), " añil   ", " AÑIL"},
        {types, "E ", "Escala"},
        {types, "X", ""},
    };
    for (const auto& [mask, value, shown] : cases)
        EXPECT_EQ(mask.format(value), shown);
}

TEST(Mask, ReadsWhatIsTypedAndRefusesWhatDoesNotFit)
{
    const std::tuple<Mask, QString, std::optional<Value>> cases[] = {
        {"999", "", 0_dec},
        {"999", "-", 0_dec},
        {"999", "-12", -12_dec},
        {"999", "-123", std::nullopt},
        {"999", "1234", std::nullopt},
        {"999", "1.", std::nullopt},
        {"999", "1e2", std::nullopt},
        {Mask("999").digitsOnly(), "-1", std::nullopt},
        {accountCodePicture, "1,2,34,56,789", 123456789_dec},
        {imputationPicture, "12.", 12_dec},
        {imputationPicture, "-.5", -0.5_dec},
        {imputationPicture, "1.2345", std::nullopt},
        {"99/99/99", "290224", Date(2024, 2, 29)},
        {"99/99/99", "290225", std::nullopt},
        {"99/99/99", "1-2-40", Date(1940, 2, 1)},
        {"99/99/99", "01/02", std::nullopt},
        {"99/99/99", "", Date()},
        {"99/99/99", "01022", std::nullopt},
        {"99/99/9999", "0102204", std::nullopt},
        {"99/99/9999", "01022041", Date(2041, 2, 1)},
        {"99/99/99 99:99", "0103261305", DateTime{Date(2026, 3, 1), std::chrono::minutes(785)}},
        {"99/99/99 99:99", "01/03/26 24:00", std::nullopt},
        {Mask::text(4).capitals(), " año", " AÑO"},
        {"XX", "abc", std::nullopt},
        {types, "Escala", "E"},
        {types, "X", std::nullopt},
    };
    for (const auto& [mask, text, value] : cases)
        EXPECT_EQ(mask.parse(text), value) << text.toStdString();
}

} // namespace
} // namespace telvoran

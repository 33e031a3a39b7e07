/*
 * Takes LFO structs of three kinds to XML and back, driven by the tables of keys and curves in
 * their forms. Each field is reached through the member pointer in its table entry, so one
 * checkForm serves all three forms, and a key added to a table is covered without a new test. It
 * goes through four states in turn: all fields changed, all at their defaults, nothing stored, and
 * values that are out of range or not finite.
 */
#include "sketch/LfoKeys.h"
#include "sketch/detail/StoredFormReading.h"
#include "sketch/detail/StoredFormWriting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;
using namespace quirkstave::sketchxml;

namespace
{
template <typename Lfo>
std::unique_ptr<juce::XmlElement> written (const LfoForm<Lfo>& form, const Lfo& lfo)
{
    XmlTreeWriter tree;
    writeLfo (tree, form, lfo);
    return tree.take ();
}

/** A value away from the key's default that its reader keeps as it stands. */
template <typename Lfo>
void setAwayFromDefault (const LfoKey<Lfo>& key, Lfo& lfo, int salt)
{
    std::visit (
        [&] (auto member)
        {
            auto& value = lfo.*member;
            using T = std::decay_t<decltype (value)>;

            // A double with fallback 1.0 and salt 2 becomes 3.375, and a bool is flipped. An int
            // takes its upper bound if the key clamps, because fallback + 3 + salt could be cut on
            // reading and would not come back as it was.
            if constexpr (std::is_same_v<T, double>)
                value = key.fallback + 0.375 + salt;
            else if constexpr (std::is_same_v<T, bool>)
                value = key.fallback == 0.0;
            else
                value = key.clamps () ? key.hi : static_cast<int> (key.fallback) + 3 + salt;
        },
        key.field);
}

template <typename Lfo>
void expectSameFields (const LfoForm<Lfo>& form, const Lfo& expected, const Lfo& actual)
{
    for (const auto& key : form.keys)
        std::visit ([&] (auto member) { EXPECT_EQ (actual.*member, expected.*member) << key.name.toString (); },
                    key.field);

    for (const auto& curve : form.curves)
    {
        std::visit (
            [&] (auto member)
            {
                const auto& a = actual.*member;
                const auto& b = expected.*member;
                // ASSERT leaves only this lambda. That keeps the indexing below in range, and the
                // remaining curves are still compared.
                ASSERT_EQ (a.size (), b.size ()) << curve.tag.toString ();

                for (size_t i = 0; i < a.size (); ++i)
                {
                    EXPECT_EQ (a[i].t, b[i].t);
                    // The point types name their value p or v, so it is read through pointValue.
                    EXPECT_EQ (pointValue (a[i]), pointValue (b[i]));
                    EXPECT_EQ (a[i].hix, b[i].hix);
                    EXPECT_EQ (a[i].hoy, b[i].hoy);
                    // A curve whose form does not write broken must read it back as false, even
                    // where the source point had it set.
                    EXPECT_EQ (a[i].broken, curve.writesBroken && b[i].broken) << curve.tag.toString ();
                }
            },
            curve.field);
    }
}

template <typename Lfo>
void checkForm (const LfoForm<Lfo>& form)
{
    SCOPED_TRACE (form.tag.toString ());

    // Every field away from its default and every curve with a bent, broken point comes back.
    Lfo full;
    // A new salt for each key sets unclamped numbers with equal fallbacks apart, so two swapped
    // keys would show.
    int salt = 0;
    for (const auto& key : form.keys)
        setAwayFromDefault (key, full, salt++);

    for (const auto& curve : form.curves)
        std::visit (
            [&] (auto member)
            {
                auto& list = full.*member;
                list.resize (2);
                list[0].t = 0.25;
                list[1].t = 0.75;
                list[1].hix = -0.5;
                list[1].hoy = 0.125;
                list[1].broken = true;
            },
            curve.field);

    const auto tree = written (form, full);
    EXPECT_EQ (tree->getTagName (), form.tag.toString ());
    EXPECT_EQ (tree->getNumAttributes (), (int) form.keys.size ()); // nothing at a default: all written
    for (int i = 0; i < tree->getNumAttributes (); ++i)
        EXPECT_EQ (tree->getAttributeName (i), form.keys[(size_t) i].name.toString ()); // in the table's order
    expectSameFields (form, full, readLfo (*tree, form));

    // At the defaults, only what is always written is there, and it reads back as the default.
    Lfo plain;
    // The defaults come from the table rather than from a new Lfo, since the writer and reader go
    // by the table's fallbacks.
    for (const auto& key : form.keys)
        std::visit (
            [&] (auto member)
            {
                using T = std::decay_t<decltype (plain.*member)>;
                if constexpr (std::is_same_v<T, bool>)
                    plain.*member = key.fallback != 0.0;
                else
                    plain.*member = static_cast<T> (key.fallback);
            },
            key.field);

    const auto sparse = written (form, plain);
    for (const auto& key : form.keys)
    {
        // Doubles are written even at their default. An int or bool is left out there unless its
        // key is marked always.
        const bool isDouble = std::holds_alternative<double Lfo::*> (key.field);
        EXPECT_EQ (sparse->hasAttribute (key.name), isDouble || key.write == LfoWrite::always) << key.name.toString ();
    }
    expectSameFields (form, plain, readLfo (*sparse, form));
    expectSameFields (form, plain, readLfo (juce::XmlElement (form.tag), form)); // nothing stored: the defaults

    // Clamped ints, and non-finite doubles (written as the default; read as it where the form asks).
    juce::XmlElement hostile (form.tag);
    // Bool keys get nan as well, but their result is not checked below.
    for (const auto& key : form.keys)
        hostile.setAttribute (key.name, std::holds_alternative<int Lfo::*> (key.field) ? "99999" : "nan");
    const auto clamped = readLfo (hostile, form);
    // This is plain with each double replaced by NaN. The writer stores the defaults in their
    // place, so the read at the end must equal plain again.
    Lfo nonFinite = plain;

    for (const auto& key : form.keys)
        std::visit (
            [&] (auto member)
            {
                using T = std::decay_t<decltype (plain.*member)>;
                if constexpr (std::is_same_v<T, int>)
                    EXPECT_EQ (clamped.*member, key.clamps () ? key.hi : 99999) << key.name.toString ();
                else if constexpr (std::is_same_v<T, double>)
                {
                    // In a form without finiteOnly, a stored nan is expected to reach the field.
                    EXPECT_EQ (std::isnan (clamped.*member), ! form.finiteOnly) << key.name.toString ();
                    nonFinite.*member = std::numeric_limits<double>::quiet_NaN ();
                }
            },
            key.field);

    expectSameFields (form, plain, readLfo (*written (form, nonFinite), form));
}

TEST (LfoKeys, EveryFormRoundTripsThroughItsTable)
{
    checkForm (pitchLfoForm ());
    checkForm (expressionLfoForm ());
    checkForm (laneLfoForm ());
}
} // namespace

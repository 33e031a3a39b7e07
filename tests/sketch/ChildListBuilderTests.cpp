/*
 * Appends numbered children to a JUCE element through ChildListBuilder and reads them back in
 * order, once over two batches and once over a large list.
 */
#include "sketch/XmlValues.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace quirkstave
{
using sketchxml::ChildListBuilder;

TEST (ChildListBuilder, KeepsOrderAcrossBatchesAndExistingChildren)
{
    juce::XmlElement parent ("P");

    {
        ChildListBuilder children (parent);

        for (int i = 0; i < 3; ++i)
            children.create ("C").setAttribute ("i", i);

        children.finish ();

        for (int i = 3; i < 5; ++i) // a second batch after the parent already has children
            children.create ("C").setAttribute ("i", i);
    } // destruction finishes

    // The count is checked first because the loop below would also pass on a list that had lost
    // its tail.
    ASSERT_EQ (parent.getNumChildElements (), 5);
    int expected = 0;

    for (auto* child : parent.getChildIterator ())
        EXPECT_EQ (child->getIntAttribute ("i"), expected++);
}

TEST (ChildListBuilder, LargeListsAreBuiltInOrder)
{
    juce::XmlElement parent ("P");
    ChildListBuilder children (parent);

    for (int i = 0; i < 100000; ++i)
        children.create ("C").setAttribute ("i", i);

    children.finish ();
    int expected = 0;

    // ASSERT stops at the first wrong index, where EXPECT could print 100,000 failures.
    for (auto* child : parent.getChildIterator ())
        ASSERT_EQ (child->getIntAttribute ("i"), expected++);

    EXPECT_EQ (expected, 100000);
}

} // namespace quirkstave

/*
 * Checks the two identities given to the pieces of a chopped note: a negative int id, which is
 * withheld where it could be mistaken for another, and a 64-bit key that exists for each pair of
 * source id and piece. The key can be taken apart again into both.
 */
#include "model/ChopExpansion.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

using namespace quirkstave;

// Slices use -(id * 100 + 1 + index), the lead and the tail -(id * 1000 + 900) and -(id * 1000 +
// 901). Slice 0 of note 19 would be -1901, the same as the tail of note 1, so it gets no id.
TEST (ChopPieceIds, TheFormulaWhereItIsUnique)
{
    const struct
    {
        int sourceId, piece, expected;
    } cases[] = {
        {7, chopLeadPiece, -7900},
        {7, chopTailPiece, -7901},
        {7, chopSlicePiece (0), -701},
        {7, chopSlicePiece (1), -702},
        {7, chopSlicePiece (98), -799},
        {1, chopTailPiece, -1901},
        {19, chopSlicePiece (0), chopPieceIdUnavailable},  // would be note 1's tail
        {7, chopSlicePiece (99), chopPieceIdUnavailable},  // would be note 7.9's... a lead value
        {7, chopSlicePiece (100), chopPieceIdUnavailable}, // would be note 8's slice 0
        {2147483, chopLeadPiece, chopPieceIdUnavailable},  // beyond int32
        {2147482, chopTailPiece, -2147482901},
        {std::numeric_limits<int>::max (), chopSlicePiece (3), chopPieceIdUnavailable},
        {-5, chopLeadPiece, chopPieceIdUnavailable}, // positive: would meet ordinary ids
    };

    for (const auto& c : cases)
        EXPECT_EQ (chopPieceId (c.sourceId, c.piece), c.expected) << c.sourceId << " piece " << c.piece;
}

TEST (ChopPieceIds, IntIdsAndKeysNeverCollide)
{
    std::set<int> ids;
    std::set<std::int64_t> keys;
    std::size_t pieces = 0;

    const auto add = [&] (int sourceId)
    {
        for (int piece = 0; piece < chopSlicePiece (256); ++piece)
        {
            const int id = chopPieceId (sourceId, piece);
            const std::int64_t key = chopPieceKey (sourceId, piece);
            ++pieces;

            if (id != chopPieceIdUnavailable)
            {
                EXPECT_TRUE (ids.insert (id).second) << "id " << id << " from " << sourceId << "/" << piece;
            }

            // insert reports false for a value already present, so a collision is caught at the
            // piece that causes it.
            EXPECT_TRUE (keys.insert (key).second) << sourceId << "/" << piece;
            EXPECT_TRUE (isChopPieceKey (key));
            // Keys start above the largest int, so a key cannot equal an ordinary note id.
            EXPECT_GT (key, std::int64_t (std::numeric_limits<int>::max ()));
            EXPECT_EQ (chopPieceSourceId (key), sourceId);
            EXPECT_EQ (chopPieceIndex (key), piece);
        }
    };

    for (int sourceId = 1; sourceId <= 400; ++sourceId)
        add (sourceId);

    // Ids from trigger slots (bits 20 and up) and the extremes of the int range.
    for (int sourceId :
         {(5 << 20) | 17, (63 << 20) | 1, std::numeric_limits<int>::max (), std::numeric_limits<int>::min (), -1, 0})
        add (sourceId);

    EXPECT_EQ (keys.size (), pieces);
    EXPECT_FALSE (isChopPieceKey (std::numeric_limits<int>::max ()));
    EXPECT_FALSE (isChopPieceKey (-1));
}

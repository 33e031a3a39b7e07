#pragma once

namespace quirkstave
{

class RollHost;

/** The roll's one pointer to the host it edits for (null: none). The roll's parts keep a reference
    to it and take from it the role they need; the roll's setHost writes it, so a part always
    reaches the host in force. Message thread. */
struct RollHostSlot
{
    RollHost* host = nullptr;
};

} // namespace quirkstave

/*
 * SAVE's block is a copy of the source block with the edited values stored over it.
 */
#include "session/Page.h"

ParamBlockBytes Page::stored() const
{
    ParamBlockBytes block = this->block;
    settings::Store(values, block);
    return block;
}

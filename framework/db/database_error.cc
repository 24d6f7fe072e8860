/*
 * Throws EDatabaseError, putting the component's name and ": " in front of the message when that
 * name is non-empty.
 */
#include "framework/db/database_error.h"

#include "framework/db/component.h"

namespace ll {

void DatabaseError(const std::string& message, const TComponent* component) {
  if (component && !component->Name().empty())
    throw EDatabaseError(component->Name() + ": " + message);
  throw EDatabaseError(message);
}

}  // namespace ll

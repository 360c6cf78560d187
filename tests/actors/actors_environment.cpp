// Every actor test runs with the kit in a folder of the actor fixtures.
#include "support/actor_fixtures.h"

namespace {

[[maybe_unused]] const ::testing::Environment* const environment = testsupport::kitEnvironment(actortest::kitSetup());

}  // namespace

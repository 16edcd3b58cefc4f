#pragma once
// Providers that the home page registers and looks up for its sections but never calls: the
// sections load through the home-feed client.

#include "providers/base_provider.h"

class MusicProvider : public BaseProvider {};
class OperaProvider : public BaseProvider {};
class MovieProvider : public BaseProvider {};
class CartoonProvider : public BaseProvider {};
class ProgramProvider : public BaseProvider {};

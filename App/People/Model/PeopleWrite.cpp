#include "App/People/Model/PeopleWrite.h"

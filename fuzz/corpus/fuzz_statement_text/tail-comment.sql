SELECT Dog FROM Dogs; -- the dogs
/* block */ ;;
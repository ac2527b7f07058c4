# Sourced by scripts/test.sh (and by hand, from any folder): starts the services
# the tests use and exports what the tests need to reach them. Each service
# script is idempotent.
for service in "$(dirname "${BASH_SOURCE[0]}")"/services/*.sh; do
  [ -e "$service" ] || continue
  source "$service"
done
unset service

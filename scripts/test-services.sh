# Sourced by scripts/test.sh: starts the services the tests use and exports
# what the tests need to reach them. Each service script is idempotent.
for service in scripts/services/*.sh; do
  [ -e "$service" ] || continue
  source "$service"
done

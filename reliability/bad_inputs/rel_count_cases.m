function rel_count_cases(modules)
%REL_COUNT_CASES  Prints "module count" for each module's bad-input cases.
  for k = 1:numel(modules)
    printf('%s %d\n', modules{k}, numel(feval(['cases_' modules{k}])));
  end
end

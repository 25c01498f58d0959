function rel_run_case(module, index)
%REL_RUN_CASE  Runs case index of the module's bad-input cases and prints one
%   line  @@|module|index|case|outcome|detail|id  for the driver script.
%   outcome is 'ok' or 'WRONG'; id is the error identifier raised, if any.
  cases = feval(['cases_' module]);
  c = cases{index};
  printf('@@name|%s\n', clean(c.name));   % named even if the call kills the process
  fflush(stdout);
  before = rel_private_copy(c.args);
  out = cell(1, c.nargout);
  err = [];
  try
    if c.nargout > 0
      [out{:}] = feval(module, c.args{:});
    else
      feval(module, c.args{:});
    end
  catch e
    err = e;
  end
  raised = '';
  if ! isempty(err)
    raised = err.identifier;
  end

  problem = '';
  if ischar(c.expect)
    if isempty(err)
      problem = sprintf('no error; expected %s', c.expect);
    elseif ! strcmp(err.identifier, c.expect)
      problem = sprintf('raised %s (%s); expected %s', err.identifier, err.message, c.expect);
    else
      changed = changedArguments(c.args, before, []);
      if ! isempty(changed)
        problem = sprintf('argument %s changed by a rejected call', mat2str(changed));
      end
    end
    detail = c.expect;
  else
    if ! isempty(err)
      problem = sprintf('raised %s (%s); expected the defined result', err.identifier, ...
                        err.message);
    else
      problem = c.expect(out, c.args, before);
      if isempty(problem)
        changed = changedArguments(c.args, before, c.inplace);
        if ! isempty(changed)
          problem = sprintf('argument %s changed, but it is only read', mat2str(changed));
        end
      end
    end
    detail = 'defined result';
  end
  if isempty(problem)
    outcome = 'ok';
  else
    outcome = 'WRONG';
    detail = problem;
  end
  printf('@@|%s|%d|%s|%s|%s|%s\n', module, index, clean(c.name), outcome, clean(detail), raised);
end

function k = changedArguments(args, before, allowed)
  k = [];
  for j = 1:numel(args)
    if ! any(allowed == j) && ! rel_same(args{j}, before{j})
      k(end + 1) = j;
    end
  end
end

function s = clean(s)
  s = strrep(strrep(strrep(s, '|', '/'), "\n", ' '), "\r", ' ');
end

function rel_run_case(module, index)
%REL_RUN_CASE  Runs case index of the module's bad-input cases and prints one
%   line  @@|module|index|case|outcome|detail|id  for the driver script.
%   outcome is 'ok' or 'WRONG'; id is the error identifier raised, if any.
%   A case with hostError set is valid for the module but asks for more than
%   it gives: Octave itself must raise an error (an id that is not the
%   module's) after the call, and the check then runs as for a valid call.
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
    prefix = [module ':'];
    if c.hostError && isempty(err)
      problem = 'no error from Octave, though the module gives no result';
    elseif c.hostError && strncmp(err.identifier, prefix, numel(prefix))
      problem = sprintf('raised %s (%s); expected an error of Octave only', err.identifier, ...
                        err.message);
    elseif ! c.hostError && ! isempty(err)
      problem = sprintf('raised %s (%s); expected the defined result', err.identifier, ...
                        err.message);
    else
      try
        problem = c.expect(out, c.args, before);
      catch e
        problem = sprintf('the check itself failed: %s', e.message);
      end
      if isempty(problem)
        changed = changedArguments(c.args, before, c.inplace);
        if ! isempty(changed)
          problem = sprintf('argument %s changed, but it is only read', mat2str(changed));
        end
      end
    end
    detail = 'defined result';
    if c.hostError
      detail = 'defined result, then Octave''s own error';
      raised = '';   % not one of the module's ids
    end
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
